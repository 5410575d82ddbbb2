// Linked into every host test program: no host test draws with OpenGL, so
// none loads a GL driver. Qt's X11 and offscreen platforms otherwise load
// Mesa's at start-up; it leaks at exit from a library that is unloaded by
// then, where the leak check can neither name it nor tell it apart from a
// leak of ours. Set before main(), so before any application starts; a
// value given from outside is kept.
#include <cstdlib>

namespace {

const bool no_gl_driver = [] {
  setenv("QT_XCB_GL_INTEGRATION", "none", 0);
  setenv("QT_QPA_OFFSCREEN_NO_GLX", "1", 0);
  return true;
}();

}  // namespace
