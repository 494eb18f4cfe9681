/*
 * Supplies the JavaScript that controls and inspects a browser page. The two sound scripts share
 * `window.__tarveloAudio`: one replaces it and updates the elements present, while the other's
 * listeners read it later for new ones. The scroll and probe scripts both measure positions as
 * fractions of the scroll range, so a ratio read from a page can be set again at another window
 * size.
 */
#include "browser/browser_scripts.hpp"

#include "browser/number_text.hpp"

namespace tarvelo::browser {

// The flag at the top stops a second run in the same document from adding the listeners twice. A
// setting already on the page is kept. "play" and "loadeddata" do not bubble, so the document's
// listeners need the capture phase to see them.
std::string_view audio_init_script() {
    return R"JS((function () {
  if (window.__tarveloAudioInit) return;
  window.__tarveloAudioInit = true;
  if (!window.__tarveloAudio) window.__tarveloAudio = { volume: 1, muted: false };
  var apply = function (element) {
    try {
      if (element === null || element === undefined) return;
      element.volume = window.__tarveloAudio.volume;
      element.muted = window.__tarveloAudio.muted;
    } catch (e) {}
  };
  var onMedia = function (event) { apply(event.target); };
  document.addEventListener("play", onMedia, true);
  document.addEventListener("loadeddata", onMedia, true);
  document.addEventListener("DOMContentLoaded", function () {
    var all = document.querySelectorAll("audio,video");
    for (var i = 0; i < all.length; i++) apply(all[i]);
  });
})();
)JS";
}

// The object is replaced first, so elements that start later get the new values even if the loop
// fails. Each element has its own try, so one that throws does not stop the rest.
std::string audio_apply_script(double volume, bool muted) {
    const std::string v = script_number(volume);
    const std::string m = muted ? "true" : "false";
    return "(function () {\n"
           "  window.__tarveloAudio = { volume: " +
           v + ", muted: " + m +
           " };\n"
           "  try {\n"
           "    var all = document.querySelectorAll(\"audio,video\");\n"
           "    for (var i = 0; i < all.length; i++) {\n"
           "      try { all[i].volume = " +
           v + "; all[i].muted = " + m +
           "; } catch (e) {}\n"
           "    }\n"
           "  } catch (e) {}\n"
           "})();\n";
}

// A scroll range is content size minus visible size: 3000 high in a 1000 viewport gives 2000, and
// `ry` 0.5 scrolls to 1000. Which element scrolls varies between pages, so the target is written
// to each candidate.
std::string scroll_set_script(double rx, double ry) {
    return "(function () {\n"
           "  try {\n"
           "    var html = document.documentElement, body = document.body;\n"
           "    var se = document.scrollingElement || html;\n"
           "    var mx = html ? Math.max(html.scrollWidth - html.clientWidth, 0) : 0;\n"
           "    var my = Math.max(html ? html.scrollHeight - html.clientHeight : 0,\n"
           "                      body ? body.scrollHeight - body.clientHeight : 0, 0);\n"
           "    var targetY = my * " +
           script_number(ry) + ", targetX = mx * " + script_number(rx) +
           ";\n"
           "    if (se) { se.scrollTop = targetY; se.scrollLeft = targetX; }\n"
           "    if (html) { html.scrollTop = targetY; html.scrollLeft = targetX; }\n"
           "    if (body) { body.scrollTop = targetY; body.scrollLeft = targetX; }\n"
           "    window.scrollTo(targetX, targetY);\n"
           "  } catch (e) {}\n"
           "})();\n";
}

// `y` is the largest of several readings, as the element holding the offset varies. Ranges are at
// least 1 to avoid dividing by zero; with y 500 and a range of 2000, `ry` is 0.25. The text must
// remain one expression, since its value is the answer.
std::string_view browser_probe_script() {
    return R"JS(
(function () {
  try {
    var html = document.documentElement, body = document.body;
    var se = document.scrollingElement || html;
    var wy = window.scrollY || window.pageYOffset || 0;
    var hTop = (html && html.scrollTop) || 0;
    var bTop = (body && body.scrollTop) || 0;
    var hRect = html ? -html.getBoundingClientRect().top : 0;
    var y = Math.max(wy, hTop, bTop, hRect, 0);
    var my = Math.max(html ? html.scrollHeight - html.clientHeight : 0,
                      body ? body.scrollHeight - body.clientHeight : 0, 1);
    var mx = Math.max(html ? html.scrollWidth - html.clientWidth : 0, 1);
    var playing = false;
    var media = document.querySelectorAll("audio,video");
    for (var i = 0; i < media.length; i++) {
      var m = media[i];
      if (!m.paused && !m.ended && m.volume > 0 && !m.muted) playing = true;
    }
    var name = se === html ? "html" : se === body ? "body" : se.tagName;
    var debug = "se=" + name + " wy=" + Math.round(wy) + " h=" + Math.round(hTop) + " b=" + Math.round(bTop) +
      " rect=" + Math.round(hRect) + " my=" + Math.round(my);
    return { rx: (se.scrollLeft || 0) / mx, ry: y / my, y: y, playing: playing, debug: debug };
  } catch (e) {
    var text;
    try { text = String(e); } catch (f) { text = "?"; }
    return { rx: 0, ry: 0, y: 0, playing: false, debug: "err:" + text };
  }
})()
)JS";
}

}  // namespace tarvelo::browser
