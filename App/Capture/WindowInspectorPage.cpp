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
// The shown page lies near the top of a browser's tree, beside its toolbars.
constexpr int maxShownPageNodes = 300;
// Markers deeper than this are not believed; below the other limit nothing is entered.
constexpr int maxMarkerDepth = 8;
constexpr int maxChildDepth = 13;

// A tab that holds its page (a notebook's) shows it only while selected, whatever the page says of
// itself.
bool hidesPage(AccessibleRole role, const platform::AccessibleBranch& branch) {
    return role == AccessibleRole::pageTab && !branch.isSelected();
}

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
    struct Entry {
        AccessibleElement element;
        int depth = 0;
        // Below a tab that is not the selected one: its page is not shown, whatever it says.
        bool inHiddenTab = false;
    };
    std::vector<Entry> queue{{window, 0, false}};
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
        const auto [element, depth, inHiddenTab] = queue[index];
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
            if (!document && !webAreaURL && !inHiddenTab && labels->branch.isShowing()) {
                webAreaURL = pageAddress(accessibility_.documentAddress(element));
            }
            continue;
        }
        if (depth <= maxMarkerDepth && carriesMarker(labelOf(*labels))) {
            // Only what the window shows marks it: a menu that is not open holds every item, "New
            // Private Window" among them. The window's own title and name are shown in its frame.
            if (depth == 0 || labels->branch.isShowing()) {
                found = true;
            } else if (!labels->branch.states) {
                ++failures;
            }
        }
        if (depth <= maxChildDepth) {
            // Markers are still looked for below a hidden tab: a private tab behind makes the window
            // private.
            const bool hidden = inHiddenTab || hidesPage(labels->role, labels->branch);
            if (const auto children = accessibility_.children(element, labels->branch)) {
                for (const AccessibleElement& child : *children) {
                    queue.push_back({child, depth + 1, hidden});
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

std::optional<WindowInspector::ShownPage> WindowInspector::shownPage(const AccessibleElement& window) {
    std::vector<std::pair<AccessibleElement, int>> queue{{window, 0}};
    for (std::size_t index = 0; index < queue.size() && index < maxShownPageNodes; ++index) {
        const auto [element, depth] = queue[index];
        const auto node = accessibility_.node(element);
        if (!node) {
            continue;
        }
        if (node->role == AccessibleRole::webArea) {
            if (node->branch.isShowing()) {
                return ShownPage{element, node->frame};
            }
            continue;
        }
        const bool passedOver = node->role == AccessibleRole::menuBar || node->role == AccessibleRole::menu ||
                                node->role == AccessibleRole::scrollBar ||
                                node->role == AccessibleRole::image;
        if (passedOver || hidesPage(node->role, node->branch) || depth > maxChildDepth) {
            continue;
        }
        if (const auto children = accessibility_.children(element, node->branch)) {
            for (const AccessibleElement& child : *children) {
                queue.emplace_back(child, depth + 1);
            }
        }
    }
    return std::nullopt;
}

std::optional<WindowInspector::ShownPage> WindowInspector::stillShown(const AccessibleElement& page) {
    const auto node = accessibility_.node(page);
    if (!node || node->role != AccessibleRole::webArea || !node->branch.isShowing()) {
        return std::nullopt;
    }
    return ShownPage{page, node->frame};
}

std::optional<ostrel::Rect> WindowInspector::pageArea(const ShownPage& page) {
    // A browser nests its page a few nodes below the window at most.
    constexpr int maxLevelsUp = 3;
    std::optional<ostrel::Rect> frame = page.frame;
    AccessibleElement current = page.element;
    for (int level = 0; level < maxLevelsUp && !(frame && !frame->isEmpty()); ++level) {
        const auto parent = accessibility_.parent(current);
        const auto node = parent ? accessibility_.node(*parent) : std::nullopt;
        if (!node || node->role == AccessibleRole::window || node->role == AccessibleRole::application) {
            return std::nullopt;
        }
        frame = node->frame;
        current = *parent;
    }
    if (!frame || frame->isEmpty()) {
        return std::nullopt;
    }
    return frame;
}

} // namespace vesperline
