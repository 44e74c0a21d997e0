/* A test client that drives a Wayland compositor's pointer and keyboard, over
 * whichever of two protocols the compositor offers:
 * - wlroots' virtual pointer and virtual keyboard (sway): one of each, kept for
 *   the client's whole life (sway 1.7 fell over when its only pointer went away
 *   while XWayland held a relative pointer);
 * - KWin's fake input, which KWin offers only to a client that a desktop file
 *   allows it to (the session sets that up); its keys go through the
 *   compositor's own keymap, a US layout by default.
 * It reads one command a line from standard input and answers "ok" once the
 * compositor has handled it (a round trip):
 *   move DX DY            relative motion, as a mouse makes it
 *   place X Y W H         absolute position X,Y on a layout W x H
 *   button CODE 1|0       press or release (evdev code, 272 the left button)
 *   click                 left button down and up
 *   type TEXT             the rest of the line, typed on a US keyboard
 *   key CODE 1|0          press or release (evdev code)
 */
#define _GNU_SOURCE
#include "kde-fake-input-client-protocol.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

static struct wl_seat *seat;
static struct zwlr_virtual_pointer_manager_v1 *pointer_manager;
static struct zwp_virtual_keyboard_manager_v1 *keyboard_manager;
static struct org_kde_kwin_fake_input *fake_input;
static struct wl_output *output;
static int output_width, output_height;

static void output_geometry(void *data, struct wl_output *o, int32_t x, int32_t y, int32_t mm_width,
                            int32_t mm_height, int32_t subpixel, const char *make, const char *model,
                            int32_t transform)
{
    (void)data, (void)o, (void)x, (void)y, (void)mm_width, (void)mm_height, (void)subpixel, (void)make,
        (void)model, (void)transform;
}

static void output_mode(void *data, struct wl_output *o, uint32_t flags, int32_t width, int32_t height,
                        int32_t refresh)
{
    (void)data, (void)o, (void)refresh;
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        output_width = width;
        output_height = height;
    }
}

/* Version 1: the rest never comes. */
static const struct wl_output_listener output_listener = {.geometry = output_geometry, .mode = output_mode};

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                   uint32_t version)
{
    (void)data;
    if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        pointer_manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
    else if (strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        keyboard_manager = wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
    else if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
    else if (strcmp(interface, wl_output_interface.name) == 0 && !output) {
        output = wl_registry_bind(registry, name, &wl_output_interface, 1);
        wl_output_add_listener(output, &output_listener, NULL);
    }
}

static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

static uint32_t now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

/* The compositor reads the keyboard's keymap from a file: a US layout, compiled here. */
static int send_keymap(struct zwp_virtual_keyboard_v1 *keyboard)
{
    struct xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    struct xkb_rule_names names = {.layout = "us"};
    struct xkb_keymap *keymap = context ? xkb_keymap_new_from_names(context, &names, 0) : NULL;
    char *text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : NULL;
    if (!text)
        return -1;
    const size_t size = strlen(text) + 1;
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text, size) != (ssize_t)size)
        return -1;
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, (uint32_t)size);
    close(fd);
    free(text);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return 0;
}

/* The evdev key and whether Shift is needed for one character on a US keyboard. */
static int key_for(char c, int *shift)
{
    static const char *const lower = "abcdefghijklmnopqrstuvwxyz";
    static const int letters[] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                  KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                  KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
    static const int digits[] = {KEY_0, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9};
    *shift = 0;
    if (c >= 'A' && c <= 'Z') {
        *shift = 1;
        c = (char)(c - 'A' + 'a');
    }
    const char *letter = c ? strchr(lower, c) : NULL;
    if (letter)
        return letters[letter - lower];
    if (c >= '0' && c <= '9')
        return digits[c - '0'];
    switch (c) {
    case ' ': return KEY_SPACE;
    case '.': return KEY_DOT;
    case ',': return KEY_COMMA;
    case '-': return KEY_MINUS;
    case '@': *shift = 1; return KEY_2;
    case '_': *shift = 1; return KEY_MINUS;
    default: return -1;
    }
}

/* What the commands need of the compositor's devices. */
struct devices {
    void (*move)(double dx, double dy);
    /* x,y on a layout of w x h that spans the screen */
    void (*place)(unsigned x, unsigned y, unsigned w, unsigned h);
    void (*button)(unsigned code, unsigned state);
    void (*key)(unsigned code, unsigned state);
    void (*tap)(int key, int shift);
};

/* wlroots' virtual pointer and keyboard */

static struct zwlr_virtual_pointer_v1 *pointer;
static struct zwp_virtual_keyboard_v1 *keyboard;

static void wlr_move(double dx, double dy)
{
    zwlr_virtual_pointer_v1_motion(pointer, now_ms(), wl_fixed_from_double(dx), wl_fixed_from_double(dy));
    zwlr_virtual_pointer_v1_frame(pointer);
}

static void wlr_place(unsigned x, unsigned y, unsigned w, unsigned h)
{
    zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), x, y, w, h);
    zwlr_virtual_pointer_v1_frame(pointer);
}

static void wlr_button(unsigned code, unsigned state)
{
    zwlr_virtual_pointer_v1_button(pointer, now_ms(), code, state);
    zwlr_virtual_pointer_v1_frame(pointer);
}

static void wlr_key(unsigned code, unsigned state)
{
    zwp_virtual_keyboard_v1_key(keyboard, now_ms(), code, state);
}

static void wlr_tap(int key, int shift)
{
    const uint32_t shift_mask = 1; /* Shift is the keymap's first modifier */
    if (shift)
        zwp_virtual_keyboard_v1_modifiers(keyboard, shift_mask, 0, 0, 0);
    wlr_key((unsigned)key, WL_KEYBOARD_KEY_STATE_PRESSED);
    wlr_key((unsigned)key, WL_KEYBOARD_KEY_STATE_RELEASED);
    if (shift)
        zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
}

static const struct devices wlr_devices = {wlr_move, wlr_place, wlr_button, wlr_key, wlr_tap};

static int make_wlr_devices(void)
{
    pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointer_manager, seat);
    keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboard_manager, seat);
    return send_keymap(keyboard);
}

/* KWin's fake input */

static void kde_move(double dx, double dy)
{
    org_kde_kwin_fake_input_pointer_motion(fake_input, wl_fixed_from_double(dx), wl_fixed_from_double(dy));
}

/* To the top left corner of the pixel that x,y falls in: XWayland under KWin
 * rounds the pointer's place to the nearest pixel (a pixel's middle would be
 * the next pixel), where under wlroots it takes the pixel the place lies in. */
static void kde_place(unsigned x, unsigned y, unsigned w, unsigned h)
{
    org_kde_kwin_fake_input_pointer_motion_absolute(fake_input, wl_fixed_from_int((int)((double)x * output_width / w)),
                                                    wl_fixed_from_int((int)((double)y * output_height / h)));
}

static void kde_button(unsigned code, unsigned state)
{
    org_kde_kwin_fake_input_button(fake_input, code, state);
}

static void kde_key(unsigned code, unsigned state)
{
    org_kde_kwin_fake_input_keyboard_key(fake_input, code, state);
}

static void kde_tap(int key, int shift)
{
    if (shift)
        kde_key(KEY_LEFTSHIFT, WL_KEYBOARD_KEY_STATE_PRESSED);
    kde_key((unsigned)key, WL_KEYBOARD_KEY_STATE_PRESSED);
    kde_key((unsigned)key, WL_KEYBOARD_KEY_STATE_RELEASED);
    if (shift)
        kde_key(KEY_LEFTSHIFT, WL_KEYBOARD_KEY_STATE_RELEASED);
}

static const struct devices kde_devices = {kde_move, kde_place, kde_button, kde_key, kde_tap};

int main(void)
{
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "wayland_input: cannot connect to the compositor\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    const struct devices *devices = NULL;
    if (seat && pointer_manager && keyboard_manager) {
        if (make_wlr_devices() < 0) {
            fprintf(stderr, "wayland_input: cannot make a keymap\n");
            return 1;
        }
        devices = &wlr_devices;
    } else if (fake_input && output) {
        org_kde_kwin_fake_input_authenticate(fake_input, "Zorvel's tests", "drive the test session's pointer and keyboard");
        devices = &kde_devices;
    } else {
        fprintf(stderr, "wayland_input: the compositor offers neither a virtual pointer and keyboard nor fake input\n");
        return 1;
    }
    /* The output's mode comes with the second round trip. */
    if (wl_display_roundtrip(display) < 0)
        return 1;
    if (devices == &kde_devices && (output_width <= 0 || output_height <= 0)) {
        fprintf(stderr, "wayland_input: the compositor told no size of its output\n");
        return 1;
    }
    printf("ready\n");
    fflush(stdout);

    char line[4096];
    while (fgets(line, sizeof line, stdin)) {
        line[strcspn(line, "\n")] = '\0';
        double dx, dy;
        unsigned x, y, w, h, code, state;
        if (sscanf(line, "move %lf %lf", &dx, &dy) == 2) {
            devices->move(dx, dy);
        } else if (sscanf(line, "place %u %u %u %u", &x, &y, &w, &h) == 4 && w > 0 && h > 0) {
            devices->place(x, y, w, h);
        } else if (sscanf(line, "button %u %u", &code, &state) == 2) {
            devices->button(code, state);
        } else if (strcmp(line, "click") == 0) {
            devices->button(BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
            devices->button(BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (strncmp(line, "type ", 5) == 0) {
            for (const char *c = line + 5; *c; ++c) {
                int shift;
                const int key = key_for(*c, &shift);
                if (key >= 0)
                    devices->tap(key, shift);
            }
        } else if (sscanf(line, "key %u %u", &code, &state) == 2) {
            devices->key(code, state);
        } else {
            printf("unknown command: %s\n", line);
            fflush(stdout);
            continue;
        }
        if (wl_display_roundtrip(display) < 0) {
            fprintf(stderr, "wayland_input: the compositor went away\n");
            return 1;
        }
        printf("ok\n");
        fflush(stdout);
    }
    if (pointer)
        zwlr_virtual_pointer_v1_destroy(pointer);
    if (keyboard)
        zwp_virtual_keyboard_v1_destroy(keyboard);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
