// Reference for the stage benchmark: the engine's own limit, a bare WebKitGTK window of the stage's
// size redrawing a 1920 × 1080 canvas of 64 bars on every animation frame while `drawing` is set
// in its page, on the render path TARVELO_BARE_RENDER_PATH names.
#include "bare_window.hpp"

namespace {

constexpr const char* kPage = R"(<!doctype html>
<body style="margin:0;background:#05070b;overflow:hidden">
<canvas width="1920" height="1080" style="width:100vw;height:100vh;display:block"></canvas>
<script>
const context = document.querySelector('canvas').getContext('2d');
window.drawing = false;
function frame(t) {
  requestAnimationFrame(frame);
  if (!window.drawing) return;
  context.fillStyle = '#05070b';
  context.fillRect(0, 0, 1920, 1080);
  const gradient = context.createLinearGradient(0, 216, 0, 886);
  gradient.addColorStop(0, '#7c3aed');
  gradient.addColorStop(0.55, '#db2777');
  gradient.addColorStop(1, '#f59e0b');
  context.fillStyle = gradient;
  for (let i = 0; i < 64; i++) {
    const h = 20 + 650 * (0.5 + 0.5 * Math.sin(t / 300 + i / 5));
    context.beginPath();
    context.roundRect(i * 30, 886 - h, 22, h, 6);
    context.fill();
  }
}
requestAnimationFrame(frame);
</script>)";

}  // namespace

int main() {
    gtk_init(nullptr, nullptr);
    WebKitWebView* view = bare_automated_window(1920, 1080, bare_settings());
    webkit_web_view_load_html(view, kPage, "about:blank");
    gtk_main();
    return 0;
}
