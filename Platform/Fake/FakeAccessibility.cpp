/*
 * Keeps a test's accessibility tree as a flat vector of nodes, each named by an element on one
 * fixed bus whose path is a slash followed by the node's index. `add` appends a node and links it
 * under its parent, and `find` turns an element back into its node, so most per-node reads give
 * absent for an element of another bus or an index past the end. The batched reads (`node`,
 * `labels`) count themselves, call `onRead` and build the branch that `children` later goes by, so
 * a walk reads a node before it lists its children.
 */
#include "Platform/Fake/FakeAccessibility.h"

#include <algorithm>
#include <stdexcept>

namespace vesperline::platform {

namespace {

// The bus of every element `add` makes; `find` turns away any other bus.
const std::string fakeBus = "fake";

template <typename Map> std::optional<AccessibleElement> lookup(const Map& map, std::int32_t pid) {
    const auto found = map.find(pid);
    return found == map.end() ? std::nullopt : std::optional(found->second);
}

} // namespace

AccessibleElement FakeAccessibility::add(FakeAccessibleNode node,
                                         const std::optional<AccessibleElement>& parent) {
    // The path is made before the push, so it names the new node's position: the first node added
    // gets "/0", the third "/2".
    const AccessibleElement element{fakeBus, "/" + std::to_string(nodes_.size())};
    node.parent = parent;
    nodes_.push_back(std::move(node));
    if (parent) {
        // A parent that is not a node of this tree makes `at` throw.
        at(*parent).children.push_back(element);
    }
    return element;
}

FakeAccessibleNode* FakeAccessibility::find(const AccessibleElement& element) {
    // A path shorter than two characters carries no index.
    if (element.bus != fakeBus || element.path.size() < 2) {
        return nullptr;
    }
    // The digits after the slash give the index: "/12" gives 12.
    const std::size_t index = std::stoul(element.path.substr(1));
    return index < nodes_.size() ? &nodes_[index] : nullptr;
}

FakeAccessibleNode& FakeAccessibility::at(const AccessibleElement& element) {
    FakeAccessibleNode* node = find(element);
    if (!node) {
        throw std::out_of_range("no fake accessible node " + element.path);
    }
    return *node;
}

std::optional<std::vector<AccessibleElement>> FakeAccessibility::windows(std::int32_t pid) {
    // Windows set for the pid win, even an empty list, which reads as an empty list rather than
    // absent.
    if (const auto found = windowsByPid.find(pid); found != windowsByPid.end()) {
        return found->second;
    }
    // As on the bus, where the focused and the main window are found among the application's windows.
    std::vector<AccessibleElement> windows;
    // Focused window first, then main; a pid whose two windows are one element gets a one-window
    // list.
    for (const auto* byPid : {&focusedWindowByPid, &mainWindowByPid}) {
        const std::optional<AccessibleElement> window = lookup(*byPid, pid);
        if (window && std::find(windows.begin(), windows.end(), *window) == windows.end()) {
            windows.push_back(*window);
        }
    }
    // Absent, not empty, for a pid with neither window set.
    return windows.empty() ? std::nullopt : std::optional(windows);
}

std::optional<AccessibleElement> FakeAccessibility::focusedWindow(std::int32_t pid) {
    return lookup(focusedWindowByPid, pid);
}

std::optional<AccessibleElement> FakeAccessibility::mainWindow(std::int32_t pid) {
    return lookup(mainWindowByPid, pid);
}

std::optional<AccessibleElement> FakeAccessibility::focusedDescendant(const AccessibleElement& window) {
    ++focusedDescendantReads;
    const FakeAccessibleNode* node = find(window);
    if (!node) {
        return std::nullopt;
    }
    // Depth first, in the children's order.
    std::vector<AccessibleElement> pending(node->children.rbegin(), node->children.rend());
    while (!pending.empty()) {
        const AccessibleElement element = pending.back();
        pending.pop_back();
        const FakeAccessibleNode& below = at(element);
        // The window itself is never tested, and every descendant is walked, with no bound of
        // depth or count.
        if (below.focusedState) {
            return element;
        }
        pending.insert(pending.end(), below.children.rbegin(), below.children.rend());
    }
    return std::nullopt;
}

std::optional<AccessibleElement> FakeAccessibility::activeDescendant(const AccessibleElement& element) {
    // The first pair naming the node holds, as the header says.
    for (const auto& [node, descendant] : activeDescendants) {
        if (node == element) {
            return descendant;
        }
    }
    return std::nullopt;
}

std::optional<AccessibleNode> FakeAccessibility::node(const AccessibleElement& element) {
    ++batchedReads;
    // Runs before the lookup, so a read of an unknown or unreadable node still counts and still
    // calls `onRead`.
    if (onRead) {
        onRead();
    }
    const FakeAccessibleNode* node = find(element);
    if (!node || !node->readable) {
        return std::nullopt;
    }
    return AccessibleNode{node->role, node->frame, branchOf(*node)};
}

std::optional<AccessibleLabels> FakeAccessibility::labels(const AccessibleElement& element) {
    ++batchedReads;
    if (onRead) {
        onRead();
    }
    const FakeAccessibleNode* node = find(element);
    if (!node || !node->readable) {
        return std::nullopt;
    }
    return AccessibleLabels{node->role, node->description, node->title, node->help, branchOf(*node)};
}

std::optional<AccessibleRole> FakeAccessibility::role(const AccessibleElement& element) {
    const FakeAccessibleNode* node = find(element);
    // Goes by `find` only, so an unreadable node still gives its role.
    return node ? std::optional(node->role) : std::nullopt;
}

template <typename Value>
std::optional<Value> FakeAccessibility::field(const AccessibleElement& element,
                                              std::optional<Value> FakeAccessibleNode::*member) {
    const FakeAccessibleNode* node = find(element);
    // Absent only for an element of no fake tree or an unset field; `readable` is not looked at.
    return node ? node->*member : std::nullopt;
}

std::optional<std::string> FakeAccessibility::title(const AccessibleElement& element) {
    return field(element, &FakeAccessibleNode::title);
}

std::optional<std::string> FakeAccessibility::value(const AccessibleElement& element) {
    return field(element, &FakeAccessibleNode::value);
}

std::optional<ostrel::Rect> FakeAccessibility::frame(const AccessibleElement& element) {
    return field(element, &FakeAccessibleNode::frame);
}

std::optional<std::vector<AccessibleElement>>
FakeAccessibility::visibleChildren(const AccessibleElement& element) {
    return field(element, &FakeAccessibleNode::visibleChildren);
}

std::optional<long long> FakeAccessibility::characterCount(const AccessibleElement& element) {
    return field(element, &FakeAccessibleNode::characterCount);
}

std::optional<TextRange> FakeAccessibility::visibleCharacterRange(const AccessibleElement& element) {
    return field(element, &FakeAccessibleNode::visibleRange);
}

std::optional<std::string> FakeAccessibility::documentAddress(const AccessibleElement& element) {
    return field(element, &FakeAccessibleNode::document);
}

std::optional<bool> FakeAccessibility::isActive(const AccessibleElement& element) {
    return field(element, &FakeAccessibleNode::active);
}

std::optional<AccessibleElement> FakeAccessibility::parent(const AccessibleElement& element) {
    return field(element, &FakeAccessibleNode::parent);
}

std::optional<std::int32_t> FakeAccessibility::processID(const AccessibleElement& element) {
    return field(element, &FakeAccessibleNode::pid);
}

AccessibleBranch FakeAccessibility::branchOf(const FakeAccessibleNode& node) {
    AccessibleBranch branch;
    // A reported count replaces the real one: a node with two children reporting 5000 withholds
    // them.
    branch.childCount = node.reportedChildCount.value_or(static_cast<long long>(node.children.size()));
    // With `showing` unset the states stay absent, so the node is neither showing nor has listable
    // children.
    if (node.showing) {
        branch.states = AccessibleStates{*node.showing, node.selected, node.managesDescendants};
    }
    return branch;
}

std::optional<std::vector<AccessibleElement>> FakeAccessibility::children(const AccessibleElement& element,
                                                                          const AccessibleBranch& branch) {
    FakeAccessibleNode* node = find(element);
    // Goes by the branch passed in, not by the node as it is now.
    if (!node || branch.withholdsChildren()) {
        return std::nullopt;
    }
    // Empty where the node has no children or its states are absent.
    if (!branch.hasListableChildren()) {
        return std::vector<AccessibleElement>();
    }
    // Counted only when the children are handed out.
    ++node->listings;
    return node->children;
}

std::optional<std::string> FakeAccessibility::stringForRange(const AccessibleElement& element,
                                                             TextRange range) {
    const FakeAccessibleNode* node = find(element);
    // A location past the end gives absent; one at the end gives an empty string, and a length
    // past the end is cut short: "hello" at {3, 10} gives "lo".
    if (!node || !node->value || range.location < 0 || range.length < 0 ||
        static_cast<std::size_t>(range.location) > node->value->size()) {
        return std::nullopt;
    }
    // Fake texts are ASCII, so characters are bytes.
    return node->value->substr(range.location, range.length);
}

} // namespace vesperline::platform
