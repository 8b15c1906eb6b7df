// The floor scripts/measure-living measures the application against on a screen that is still but
// alive: a bare watcher of the X server's damage. It sleeps until the server says the screen changed,
// collects the damage, and grabs the pixels of the box around it through shared memory, as little as a
// capturer can do and still have the picture; with --whole it grabs the whole screen instead. It runs
// until it is killed.
#include <xcb/damage.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply> using Owned = std::unique_ptr<Reply, FreeReply>;

int fail(const char* what) {
    std::fprintf(stderr, "DamageBoxWatcher: %s\n", what);
    return 1;
}

// The box around every rectangle of the region, or nothing when it is empty.
xcb_rectangle_t boundingBox(const xcb_rectangle_t* rectangles, int count) {
    if (count == 0) {
        return {0, 0, 0, 0};
    }
    int left = rectangles[0].x, top = rectangles[0].y;
    int right = left + rectangles[0].width, bottom = top + rectangles[0].height;
    for (int i = 1; i < count; ++i) {
        left = std::min<int>(left, rectangles[i].x);
        top = std::min<int>(top, rectangles[i].y);
        right = std::max(right, rectangles[i].x + rectangles[i].width);
        bottom = std::max(bottom, rectangles[i].y + rectangles[i].height);
    }
    return {std::int16_t(left), std::int16_t(top), std::uint16_t(right - left), std::uint16_t(bottom - top)};
}

} // namespace

int main(int argc, char** argv) {
    bool whole = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--whole") {
            whole = true;
        } else {
            std::fprintf(stderr, "usage: DamageBoxWatcher [--whole]\n");
            return 2;
        }
    }

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        return fail("there is no X display to watch");
    }
    for (xcb_extension_t* extension : {&xcb_shm_id, &xcb_damage_id, &xcb_xfixes_id}) {
        const xcb_query_extension_reply_t* present = xcb_get_extension_data(connection, extension);
        if (!present || !present->present) {
            return fail("the X server lacks MIT-SHM, DAMAGE or XFIXES");
        }
    }
    const std::uint8_t damageNotify =
        xcb_get_extension_data(connection, &xcb_damage_id)->first_event + XCB_DAMAGE_NOTIFY;
    // The extensions answer only clients that said which version they speak.
    std::free(
        xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1), nullptr));
    std::free(
        xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 5, 0), nullptr));

    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const int id = shmget(IPC_PRIVATE, std::size_t(screen->width_in_pixels) * screen->height_in_pixels * 4,
                          IPC_CREAT | 0600);
    if (id < 0) {
        return fail("no shared memory for the grab");
    }
    void* shared = shmat(id, nullptr, 0);
    // Marked for removal once both sides have attached: it goes however the process ends.
    const xcb_shm_seg_t segment = xcb_generate_id(connection);
    const bool attached = shared != reinterpret_cast<void*>(-1) &&
                          !Owned<xcb_generic_error_t>(xcb_request_check(
                              connection, xcb_shm_attach_checked(connection, segment, std::uint32_t(id), 0)));
    shmctl(id, IPC_RMID, nullptr);
    if (!attached) {
        return fail("the X server cannot share memory with us");
    }

    const xcb_damage_damage_t damage = xcb_generate_id(connection);
    xcb_damage_create(connection, damage, screen->root, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    const xcb_xfixes_region_t region = xcb_generate_id(connection);
    xcb_xfixes_create_region(connection, region, 0, nullptr);
    xcb_flush(connection);

    pollfd server{xcb_get_file_descriptor(connection), POLLIN, 0};
    for (;;) {
        // Events that came in with a reply wait in the connection, not on its socket.
        bool damaged = false;
        while (Owned<xcb_generic_event_t> event{xcb_poll_for_event(connection)}) {
            damaged = damaged || (event->response_type & ~0x80) == damageNotify;
        }
        if (xcb_connection_has_error(connection)) {
            return fail("the connection to the X server was lost");
        }
        if (!damaged) {
            if (poll(&server, 1, -1) < 0 && errno != EINTR) {
                return fail(std::strerror(errno));
            }
            continue;
        }
        xcb_damage_subtract(connection, damage, XCB_NONE, region);
        const Owned<xcb_xfixes_fetch_region_reply_t> changed(
            xcb_xfixes_fetch_region_reply(connection, xcb_xfixes_fetch_region(connection, region), nullptr));
        if (!changed) {
            continue;
        }
        const xcb_rectangle_t box =
            whole ? xcb_rectangle_t{0, 0, screen->width_in_pixels, screen->height_in_pixels}
                  : boundingBox(xcb_xfixes_fetch_region_rectangles(changed.get()),
                                xcb_xfixes_fetch_region_rectangles_length(changed.get()));
        if (box.width == 0 || box.height == 0) {
            continue;
        }
        const Owned<xcb_shm_get_image_reply_t> grab(
            xcb_shm_get_image_reply(connection,
                                    xcb_shm_get_image(connection, screen->root, box.x, box.y, box.width,
                                                      box.height, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment, 0),
                                    nullptr));
        if (!grab) {
            return fail("the screen could not be grabbed");
        }
    }
}
