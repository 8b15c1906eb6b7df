#include "Platform/Linux/X11WindowContents.h"

#include <xcb/composite.h>

#include <cstring>

namespace vesperline::platform {

namespace {

// Whether the server lays out pixels of `depth` in 32 bits each, blue in the first byte, as the
// screen's grab lies in memory.
bool fourBytesPerPixel(const xcb_setup_t* setup, std::uint8_t depth) {
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || (depth != 24 && depth != 32)) {
        return false;
    }
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
        if (formats.data->depth == depth) {
            return formats.data->bits_per_pixel == 32;
        }
    }
    return false;
}

} // namespace

bool X11WindowContents::available() {
    if (!available_) {
        xcb_connection_t* connection = x11_.connection();
        const xcb_query_extension_reply_t* present = xcb_get_extension_data(connection, &xcb_composite_id);
        available_ = false;
        if (present && present->present) {
            // The extension answers only clients that said which version they speak.
            const auto version = x11Reply(xcb_composite_query_version_reply(
                connection, xcb_composite_query_version(connection, 0, 4), nullptr));
            available_ = version && (version->major_version > 0 || version->minor_version >= 2);
        }
    }
    return *available_;
}

std::optional<X11WindowContents::Pixels> X11WindowContents::read(xcb_window_t window, const QRect& frame,
                                                                 const QRect& area) {
    if (area.isEmpty() || !frame.contains(area) || !available()) {
        return std::nullopt;
    }
    xcb_connection_t* connection = x11_.connection();
    // The pixmap holds the window as it is now, border included, and stays as it is if the window is
    // unmapped or resized meanwhile: its size says whether it still is the window at `frame`.
    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    const xcb_void_cookie_t named = xcb_composite_name_window_pixmap_checked(connection, window, pixmap);
    const xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(connection, pixmap);
    const xcb_get_image_cookie_t imageCookie = xcb_get_image(
        connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, static_cast<std::int16_t>(area.x() - frame.x()),
        static_cast<std::int16_t>(area.y() - frame.y()), static_cast<std::uint16_t>(area.width()),
        static_cast<std::uint16_t>(area.height()), ~0u);
    if (const auto refused = x11Reply(xcb_request_check(connection, named))) {
        // No pixmap was made: the requests on it fail too.
        xcb_discard_reply(connection, geometryCookie.sequence);
        xcb_discard_reply(connection, imageCookie.sequence);
        return std::nullopt;
    }
    xcb_free_pixmap(connection, pixmap);
    const auto geometry = x11Reply(xcb_get_geometry_reply(connection, geometryCookie, nullptr));
    const auto image = x11Reply(xcb_get_image_reply(connection, imageCookie, nullptr));
    const std::size_t bytes = static_cast<std::size_t>(area.width()) * area.height() * 4;
    if (!geometry || !image || geometry->width != frame.width() || geometry->height != frame.height() ||
        image->depth != geometry->depth || !fourBytesPerPixel(xcb_get_setup(connection), image->depth) ||
        static_cast<std::size_t>(xcb_get_image_data_length(image.get())) != bytes) {
        return std::nullopt;
    }
    Pixels pixels{area, std::vector<std::uint8_t>(bytes)};
    std::memcpy(pixels.bgrx.data(), xcb_get_image_data(image.get()), bytes);
    return pixels;
}

} // namespace vesperline::platform
