#pragma once

#include "Platform/AccessibleRole.h"
#include "Support/Rect.h"

#include <optional>
#include <string>

namespace vesperline::platform {

// The states of a node that the walks go by.
struct AccessibleStates {
    bool showing = false;
    // A tab whose page is the one shown.
    bool selected = false;
    // Its children are made only when they are asked for (a spreadsheet's cells, the rows of a long
    // list): asking for the list would make the program build every one of them.
    bool managesDescendants = false;

    bool operator==(const AccessibleStates&) const = default;
};

// What a node tells of its children and states, read in the same request as its other values, so
// that a walk asks for the children only where that costs the other program little.
struct AccessibleBranch {
    // More children than this are never asked for: no walk reads that many nodes.
    static constexpr long long maxChildren = 1000;

    // How many children the node says it has; absent when it does not say.
    std::optional<long long> childCount;
    // Absent when they could not be read.
    std::optional<AccessibleStates> states;

    // The node has children that may not be asked for: it manages them, has more than
    // `maxChildren`, or does not say how many it has.
    bool withholdsChildren() const {
        return (states && states->managesDescendants) || !childCount || *childCount > maxChildren;
    }
    bool hasListableChildren() const { return states && !withholdsChildren() && *childCount > 0; }
    bool isShowing() const { return states && states->showing; }
    bool isSelected() const { return states && states->selected; }

    bool operator==(const AccessibleBranch&) const = default;
};

// What the text walk reads of each node in one request: its role, where it lies on screen and its
// branch.
struct AccessibleNode {
    AccessibleRole role = AccessibleRole::other;
    // Global screen coordinates; absent when the node has no position or size.
    std::optional<ostrel::Rect> frame;
    AccessibleBranch branch;

    bool operator==(const AccessibleNode&) const = default;
};

// What the page walk reads of each node in one request: its role, the texts that label it and its
// branch.
struct AccessibleLabels {
    AccessibleRole role = AccessibleRole::other;
    std::optional<std::string> description;
    std::optional<std::string> title;
    std::optional<std::string> help;
    AccessibleBranch branch;

    bool operator==(const AccessibleLabels&) const = default;
};

// A run of characters of a text node, in characters from its start.
struct TextRange {
    long long location = 0;
    long long length = 0;

    bool operator==(const TextRange&) const = default;
};

} // namespace vesperline::platform
