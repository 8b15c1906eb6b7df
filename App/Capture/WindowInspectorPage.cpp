#include "Capture/NonBlank.h"
#include "Capture/WindowInspector.h"

#include "Rules/ProjectInference.h"
#include "Search/TextNormalizer.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vesperline {

using platform::AccessibleElement;
using platform::AccessibleRole;

namespace {

// Labels of the controls browsers show in private windows, folded; "private" counts only alone.
constexpr std::string_view wholeLabelMarker = "private";
constexpr std::array<std::string_view, 11> privateMarkers = {
    "incognito",     "inprivate",   "private browsing", "private window", "gizli",       "gizli pencere",
    "gizli gezinti", "ozel tarama", "ozel dolasma",     "ozel dolasim",   "ozel pencere"};

constexpr int maxNodes = 1500;
// Markers deeper than this are not believed; below the other limit nothing is entered.
constexpr int maxMarkerDepth = 8;
constexpr int maxChildDepth = 13;

bool carriesMarker(std::string_view label) {
    if (label == wholeLabelMarker) {
        return true;
    }
    return std::any_of(privateMarkers.begin(), privateMarkers.end(), [&](std::string_view marker) {
        if (label == marker) {
            return true;
        }
        const bool begins = label.size() > marker.size() && label.substr(0, marker.size()) == marker &&
                            label[marker.size()] == ' ';
        const bool ends = label.size() > marker.size() &&
                          label.substr(label.size() - marker.size()) == marker &&
                          label[label.size() - marker.size() - 1] == ' ';
        return begins || ends;
    });
}

std::string labelOf(const platform::AccessibleLabels& labels) {
    std::string joined;
    for (const auto* part : {&labels.description, &labels.title, &labels.help}) {
        if (*part) {
            if (!joined.empty()) {
                joined += ' ';
            }
            joined += **part;
        }
    }
    return ostrel::TextNormalizer::fold(joined);
}

// Only a web or file address (or a file's path) names a page. Browsers give their own interface
// documents as addresses too: Firefox's window is "chrome://browser/content/browser.xhtml", a new tab
// "about:newtab".
std::optional<std::string> pageAddress(const std::optional<std::string>& address) {
    if (!nonBlank(address)) {
        return std::nullopt;
    }
    const std::optional<std::string> scheme = ostrel::ProjectInference::scheme(address);
    if (scheme ? *scheme == "http" || *scheme == "https" || *scheme == "file" : address->starts_with('/')) {
        return address;
    }
    return std::nullopt;
}

} // namespace

WindowInspector::Page WindowInspector::browserPage(const AccessibleElement& window, bool search) {
    std::optional<std::string> document = pageAddress(accessibility_.documentAddress(window));
    if (!search) {
        return {document, std::nullopt};
    }
    const std::optional<std::int32_t> pid = workspace_ ? accessibility_.processID(window) : std::nullopt;
    const auto application = pid ? workspace_->runningApplication(*pid) : std::nullopt;
    const bool startedPrivate = application && application->startedPrivate;
    std::optional<std::string> webAreaURL;
    std::vector<std::pair<AccessibleElement, int>> queue{{window, 0}};
    int failures = 0;
    bool deep = false;
    bool found = false;
    bool readBelowWindow = false;
    bool webDocument = false;
    std::size_t index = 0;
    for (; index < queue.size(); ++index) {
        if (index == maxNodes) {
            break;
        }
        const AccessibleElement element = queue[index].first;
        const int depth = queue[index].second;
        if (depth > maxMarkerDepth) {
            deep = true;
        }
        const auto labels = accessibility_.labels(element);
        if (!labels) {
            if (depth == 0) {
                return {document, startedPrivate ? std::optional(true) : std::nullopt};
            }
            if (depth <= maxMarkerDepth) {
                ++failures;
            }
            continue;
        }
        readBelowWindow = readBelowWindow || depth > 0;
        if (labels->role == AccessibleRole::webArea) {
            webDocument = true;
            // Web content is never entered; its address is the page's when the window has none. The
            // pages of the other tabs lie in the tree too, where the shown one is: a page that cannot
            // be told shown is not taken for it.
            if (!document && !webAreaURL && accessibility_.isShowing(element) == true) {
                webAreaURL = pageAddress(accessibility_.documentAddress(element));
            }
            continue;
        }
        if (depth <= maxMarkerDepth && carriesMarker(labelOf(*labels))) {
            found = true;
        }
        if (depth <= maxChildDepth) {
            if (const auto children = accessibility_.children(element)) {
                for (const AccessibleElement& child : *children) {
                    queue.emplace_back(child, depth + 1);
                }
            }
        }
    }
    const bool drained = index >= queue.size();

    Page page;
    page.showsNoTree = drained && !readBelowWindow;
    page.webDocument = webDocument;
    if (found || startedPrivate) {
        page.privateMarker = true;
    } else if (failures == 0 && (drained || deep)) {
        page.privateMarker = false;
    }
    // Only the document shown gives the address: an address bar holds what is being typed too.
    page.url = document ? document : webAreaURL;
    return page;
}

} // namespace vesperline
