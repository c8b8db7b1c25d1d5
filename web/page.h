#pragma once
// What the page around the show does for it (web/page_library.js, which hands
// each call to the page's own script). Strings are UTF-8.

#include <cstdint>

extern "C" {

// The canvas: 1 when it can be drawn on at width x height.
int page_open_canvas(int width, int height);
// width x height RGBA pixels onto the canvas.
void page_show_frame(const uint8_t* rgba, int width, int height);
void page_close_canvas();

// The oldest key pressed on the page since the last call: KeyboardEvent.key
// and .code, and the modifiers (kPageAlt | kPageCtrl | kPageShift) as the
// result; -1 when no key waits.
int page_take_key(char* key, int key_size, char* code, int code_size);

// Web Audio at 44100 frames a second: 1 when the page's sound output is there.
// Once started, the page asks vesk_render_music for every block it plays.
int page_open_audio();
void page_start_audio();
void page_stop_audio();

// A failure the show reports, for the page to put in words.
void page_error(const char* caption, const char* message);

// The record of a ?passes run (web/pass_record.h), empty when the show ended
// before its last frame.
void page_pass_record(const char* record);

// The live show, or a ?frame=N run, has ended with this exit status.
void page_show_ended(int status);

// The frame of a ?frame=N run is on the canvas.
void page_frame_shown(int frame);
}

namespace vesk {

inline constexpr int kPageAlt = 1;
inline constexpr int kPageCtrl = 2;
inline constexpr int kPageShift = 4;


}  // namespace vesk
