#pragma once

#include "Rules/AppCategory.h"
#include "Rules/BrowserFamily.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::AppCatalog {

// Application identifiers are compared exactly, letter case included. The built-in lists hold the
// identifiers of each application on both desktop families: reverse-DNS bundle identifiers and the
// Linux desktop-file ids of the same applications. An application installed as a snap, known as
// "<snap>_<application>", is listed when its application part is.

// The category of an application; an absent identifier is `normal`. Media wins over call, call over
// OCR-preferred where the lists overlap.
AppCategory category(std::optional<std::string_view> bundleID);

// Whether the application is a web browser; an absent identifier is none.
bool isBrowser(std::optional<std::string_view> bundleID);
// Whether an application known by this id and these other ids (a window class, an executable's
// name) is a browser the list knows under any of them.
bool isBrowser(const std::optional<std::string>& bundleID, const std::vector<std::string>& otherIDs);

// The family of browsers, marking their private windows alike, that an application known by this id
// and these other ids belongs to: Firefox, the Chromium family, GNOME Web and Falkon. None for any
// other browser, whose private windows cannot be told apart.
std::optional<BrowserFamily> browserFamily(const std::optional<std::string>& bundleID,
                                           const std::vector<std::string>& otherIDs);

// Whether the id (a desktop-file id, a window class or the name of the program a desktop file starts)
// is one of the Chromium family's on Linux, which build an accessibility tree only when started with
// `--force-renderer-accessibility`.
bool isChromiumFamily(std::string_view id);

// Whether the id (a desktop-file id, a window class, an executable's name) is a program that only asks
// for a secret: pinentry and its variants, ssh-askpass and its variants, polkit authentication agents,
// the keyring prompter, the graphical su and sudo front ends. Families are matched by their stem, in
// any letter case and with or without separators ("pinentry-gtk-2", "SshAskpass", "lxpolkit"), so a
// variant the list does not name is known all the same.
bool isPasswordPrompt(std::string_view id);
// The same for an application known by this id and these other ids.
bool isPasswordPrompt(const std::optional<std::string>& bundleID, const std::vector<std::string>& otherIDs);

// The messaging applications a user may want kept out of the memory, in the order they are offered:
// WhatsApp, Messages, Telegram, Slack, Discord and Signal by their bundle identifiers, then the
// desktop-file ids the same applications have on Linux (distribution packages, Flatpak, snaps).
const std::vector<std::string>& messagingApps();

} // namespace ostrel::AppCatalog
