// The calls the show's program makes to its page (declared in web/page.h);
// each hands over to the page's own script, web/page.js.
mergeInto(LibraryManager.library, {
  page_open_canvas: function (width, height) {
    return Module.page.openCanvas(width, height) ? 1 : 0;
  },
  page_show_frame: function (rgba, width, height) {
    Module.page.showFrame(HEAPU8, rgba, width, height);
  },
  page_close_canvas: function () {},

  page_take_key: function (key, keySize, code, codeSize) {
    const press = Module.page.takeKey();
    if (!press) return -1;
    stringToUTF8(press.key, key, keySize);
    stringToUTF8(press.code, code, codeSize);
    return press.modifiers;
  },

  page_open_audio: function () {
    return Module.page.openAudio() ? 1 : 0;
  },
  page_start_audio: function () {
    Module.page.startAudio();
  },
  page_stop_audio: function () {
    Module.page.stopAudio();
  },

  page_error: function (caption, message) {
    Module.page.error(UTF8ToString(caption), UTF8ToString(message));
  },

  page_show_ended: function (status) {
    Module.page.showEnded(status);
  },

  page_pass_record: function (record) {
    Module.page.passRecordDone(UTF8ToString(record));
  },

  page_frame_shown: function (frame) {
    Module.page.status.shownFrame = frame;
  },
});
