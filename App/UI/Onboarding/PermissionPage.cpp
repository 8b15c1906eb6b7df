/*
 * Builds one tour page for a permission, either the screen or accessibility as `Kind` says: a
 * centred icon, title, body, an "Allowed" line and an actions area, between two stretches.
 * `follow` reads the controller's grant for this kind and shows either the Allowed line or the
 * actions, never both. It runs once at the end of the constructor and again on each
 * `permissionsChanged`. The screen page also gets an accessibility line and a button to turn
 * accessibility on. Those two sit outside the actions area and follow `accessibilityGranted`,
 * whatever the screen's own state.
 */
#include "UI/Onboarding/PermissionPage.h"

#include "Model/StatusTexts.h"
#include "UI/Onboarding/OnboardingController.h"
#include "UI/Onboarding/PermissionIcon.h"
#include "UI/Onboarding/TourParts.h"
#include "UI/Settings/SymbolText.h"
#include "UI/Shared/PageParts.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vesperline {

namespace {

// The widest the body, the screen hint and the accessibility line may grow; longer text has to
// wrap or is capped to this.
constexpr int bodyWidth = 560;

} // namespace

// The icon's symbol depends on the kind; the Allowed line starts with a generic text that the
// screen page replaces below.
PermissionPage::PermissionPage(Kind kind, OnboardingController& controller, QWidget* parent)
    : QWidget(parent), kind_(kind), controller_(controller),
      icon_(new PermissionIcon(kind == Kind::screen ? "rectangle.dashed.badge.record" : "accessibility")),
      allowed_(new SymbolText("checkmark", tr("Allowed"), Theme::TextStyle::headline, Theme::mint.ink)),
      actions_(new QWidget) {
    QVBoxLayout* layout = PageParts::column(this, 16);
    // Matching stretches above and below keep the whole block centred vertically on the page.
    layout->addStretch(1);
    icon_->setObjectName("permissionIcon");
    layout->addWidget(icon_, 0, Qt::AlignHCenter);

    QLabel* title = TourParts::title(kind == Kind::screen ? tr("What Vesperline reads on this desktop")
                                                          : tr("Read text directly (recommended)"));
    title->setObjectName("permissionTitle");
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);

    QLabel* body =
        PageParts::textLabel(Theme::TextStyle::title3, Theme::Level::secondary, std::nullopt, true);
    body->setObjectName("permissionBody");
    body->setAlignment(Qt::AlignHCenter);
    body->setText(
        kind == Kind::screen
            ? tr("The pictures of your screen, read from this X11 session, and the text of apps, read "
                 "through the desktop's accessibility. Images are compressed and stored only on this "
                 "computer.")
            : tr("With Accessibility access, Vesperline reads text straight from apps: more accurate, "
                 "faster and lighter on battery. It also recognizes password fields and private "
                 "browser windows. Browsers are only recorded with this access, so a private window "
                 "is never saved by mistake."));
    layout->addWidget(TourParts::withWidth(body, bodyWidth));

    allowed_->setObjectName("permissionAllowed");
    // On the screen page "Allowed" would mislead, since nothing was allowed; it states instead
    // that the session's screen is readable.
    if (kind == Kind::screen) {
        allowed_->setText(tr("This session's screen can be read"));
    }
    // One line at its own height: a wrapped label gets less height than its line needs when the
    // page's layout centres it, and is cut at the top and the bottom.
    allowed_->label()->setWordWrap(false);
    allowed_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    layout->addWidget(allowed_, 0, Qt::AlignHCenter);

    // Only what sits in `actions_` is hidden once the permission is granted.
    QVBoxLayout* actions = PageParts::column(actions_, 6);
    if (kind == Kind::screen) {
        // The screen is readable exactly when the session is an X11 one: there is nothing to allow
        // from here, only where to turn.
        QLabel* hint =
            PageParts::textLabel(Theme::TextStyle::callout, Theme::Level::secondary, std::nullopt, true);
        hint->setObjectName("screenHint");
        hint->setAlignment(Qt::AlignHCenter);
        hint->setText(StatusTexts::screenSessionHint());
        actions->addWidget(TourParts::withWidth(hint, bodyWidth));
        // Starts empty; `follow` sets its symbol, tint, text and width before the page is first
        // shown.
        accessibilityState_ = new SymbolText("checkmark.circle.fill", {}, Theme::TextStyle::callout);
        accessibilityState_->setObjectName("accessibilityState");
        // Centred under the centred page: as wide as its line, at most as wide as the body (`follow`).
        layout->addWidget(TourParts::withWidth(accessibilityState_, bodyWidth));
        // Added to the page's layout, not to `actions_`, so it stays available while the screen is
        // readable; only the accessibility check in `follow` hides it.
        accessibilitySwitch_ = new QPushButton(tr("Turn On Accessibility…"));
        accessibilitySwitch_->setObjectName("screenPageAllowAccessibility");
        // The buttons only ask the controller; the page changes when the controller answers with
        // `permissionsChanged`.
        connect(accessibilitySwitch_, &QPushButton::clicked, &controller_,
                &OnboardingController::allowAccessibility);
        layout->addWidget(accessibilitySwitch_, 0, Qt::AlignHCenter);
    } else {
        // The accessibility page's only action, set in title3 type with a 32-pixel minimum height.
        auto* allow = new QPushButton(tr("Allow Accessibility…"));
        allow->setObjectName("allowAccessibility");
        allow->setFont(Theme::font(Theme::TextStyle::title3));
        allow->setMinimumHeight(32);
        connect(allow, &QPushButton::clicked, &controller_, &OnboardingController::allowAccessibility);
        actions->addWidget(allow, 0, Qt::AlignHCenter);
    }
    layout->addWidget(actions_);
    layout->addStretch(1);

    // Connected and run after every widget exists, since `follow` touches them all.
    connect(&controller_, &OnboardingController::permissionsChanged, this, &PermissionPage::follow);
    follow();
}

void PermissionPage::follow() {
    // The grant that decides the icon, the Allowed line and the actions: the screen's for the
    // screen page, accessibility's for the other.
    const bool granted =
        kind_ == Kind::screen ? controller_.screenGranted() : controller_.accessibilityGranted();
    icon_->setGranted(granted);
    allowed_->setVisible(granted);
    actions_->setVisible(!granted);
    // Only the screen page builds `accessibilityState_`, and it builds `accessibilitySwitch_` with
    // it, so both are non-null here.
    if (accessibilityState_) {
        const bool reads = controller_.accessibilityGranted();
        accessibilityState_->setSymbol(reads ? "checkmark.circle.fill" : "exclamationmark.circle",
                                       reads ? SymbolText::Tint(Theme::mint.ink)
                                             : SymbolText::Tint(Theme::Level::secondary));
        accessibilityState_->setText(reads ? tr("Accessibility is on: text is read straight from apps.")
                                           : tr("Accessibility is off: text is recognised from the pictures, "
                                                "and browsers are not recorded."));
        accessibilitySwitch_->setVisible(!reads);
        accessibilityState_->setFixedWidth(std::min(accessibilityState_->oneLineWidth(), bodyWidth));
    }
}

} // namespace vesperline
