#include "Model/AppModel.h"

#include "Model/DatabaseAlert.h"
#include "Platform/MediaError.h"
#include "Runtime/Log.h"
#include "Runtime/WhenFinished.h"
#include "Store/FutureOutcome.h"
#include "Store/SegmentManager.h"

#include <QCoreApplication>

#include <memory>

#include <utility>

namespace vesperline {

void AppModel::storeDamaged() {
    if (handlingDamage_) {
        return;
    }
    handlingDamage_ = true;
    emit databaseDamaged();
    // Ahead of any deletion still waiting: those would only fail on the damaged file.
    enqueueOperation([this](std::function<void()> finished) { handleDatabaseDamage(std::move(finished)); },
                     {}, true);
}

void AppModel::handleDatabaseDamage(std::function<void()> finished) {
    // Capture and tracking are held by the queue: nothing is written meanwhile. First, without
    // asking: a database whose rows all still read (the damage lies in its indexes or its free
    // pages) is rebuilt from them, and nothing is lost.
    auto losses = std::make_shared<ostrel::RebuildLosses>();
    platform::VideoFiles* files = &services_.videoFiles;
    replaceStore(
        [losses, files](StoreHub& rebuilt) {
            *losses =
                rebuilt.rebuild([files](const std::filesystem::path& file) -> std::optional<std::int64_t> {
                    try {
                        return files->openReader(file)->frameCount();
                    } catch (const platform::MediaError&) {
                        return std::nullopt;
                    }
                });
            // Segment rows made again from their files are settled from the files, as after a crash.
            if (losses->remadeSegments > 0) {
                SegmentManager::recoverOpenSegments(rebuilt, *files);
            }
        },
        [this, losses, finished = std::move(finished)](const std::exception_ptr& failure) mutable {
            if (failure) {
                qCWarning(Log::storage(), "The damaged database could not be rebuilt: %s",
                          describeFailure(failure).c_str());
                if (StoreHub::isOutOfSpace(failure)) {
                    askForSpace(std::move(finished));
                } else {
                    askAboutDamage(std::move(finished));
                }
                return;
            }
            qCInfo(Log::storage(),
                   "The damaged database was rebuilt; lost: %lld moments, %lld texts, %lld pictures, %lld "
                   "activity spans, %lld days of statistics, %lld summaries; %lld segment rows made again",
                   static_cast<long long>(losses->moments), static_cast<long long>(losses->texts),
                   static_cast<long long>(losses->pictures), static_cast<long long>(losses->activitySpans),
                   static_cast<long long>(losses->dayStatistics), static_cast<long long>(losses->summaries),
                   static_cast<long long>(losses->remadeSegments));
            handlingDamage_ = false;
            finished();
            tellUnseenRebuild();
        });
}

void AppModel::tellUnseenRebuild() {
    if (tellingRebuild_ || !tellDatabaseRebuilt) {
        return;
    }
    tellingRebuild_ = true;
    whenFinished(hub_->readAsync([](ostrel::MemoryStore& store) { return store.unseenRebuildNotice(); }),
                 this, [this](const QFuture<std::optional<ostrel::RebuildLosses>>& read) {
                     const std::optional<std::optional<ostrel::RebuildLosses>> notice =
                         futureOutcome(read, "Reading the notice of a rebuild");
                     if (notice && *notice) {
                         // Waits until the user has read it; only then is it no longer due.
                         if (tellDatabaseRebuilt(**notice)) {
                             hub_->write([](ostrel::MemoryStore& store) { store.forgetRebuildNotice(); });
                         }
                     }
                     tellingRebuild_ = false;
                 });
}

void AppModel::askForSpace(std::function<void()> finished) {
    // Every readable moment is still there: the choice is to retry once space is freed, or to quit.
    if (!presentDatabaseAlert || !presentDatabaseAlert(false, DatabaseAlert::noSpaceToRebuildText())) {
        quitApplication();
        return;
    }
    handleDatabaseDamage(std::move(finished));
}

void AppModel::askAboutDamage(std::function<void()> finished) {
    const bool startNew = presentDatabaseAlert && presentDatabaseAlert(true, QString());
    if (!startNew) {
        // The damaged file stays as it is; the next launch offers the same choice.
        quitApplication();
        return;
    }
    replaceStore([prepare = newDatabaseSettings()](StoreHub& hub) { hub.recover(prepare); },
                 [this, finished = std::move(finished)](const std::exception_ptr& failure) {
                     if (failure) {
                         qCCritical(Log::storage(), "Damaged database could not be replaced: %s",
                                    describeFailure(failure).c_str());
                         quitApplication();
                         return;
                     }
                     imageLoader_->removeAll();
                     refillNewDatabase();
                     ++damagedDatabaseRecoveries_;
                     emit damagedDatabaseRecoveriesChanged();
                     handlingDamage_ = false;
                     finished();
                 });
}

void AppModel::quitApplication() {
    if (terminate) {
        terminate();
    } else {
        QCoreApplication::quit();
    }
}

} // namespace vesperline
