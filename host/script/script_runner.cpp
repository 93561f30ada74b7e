/*
 * Runs a script file with a fresh globals dictionary and folds every outcome into a bool. The
 * preconditions are checked before the interpreter lock is taken; after that SystemExit counts as
 * success, while other exceptions become text that is both logged and handed to the caller.
 */
#include "host/script/script_runner.h"

#include <pybind11/embed.h>

#include <filesystem>

#include "engine/core/player.h"
#include "host/frame/error.h"
#include "host/frame/gc_io.h"
#include "host/script/gc_python.h"
#include "host/script/script_error.h"

namespace host {

namespace py = pybind11;

bool RunScriptFile(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& text) {
    GCIO::Instance().WriteLine(text);
    if (error) *error = text;
    return false;
  };
  GCPython& python = GCPython::Instance();
  if (!python.IsRunning()) return fail("script " + path + ": the interpreter is not running");
  if (!python.CheckMainThread()) return fail("script " + path + ": not on the main thread");
  if (!std::filesystem::is_regular_file(path)) return fail("script " + path + ": no such file");
  py::gil_scoped_acquire gil;
  try {
    py::dict globals;
    globals["__name__"] = "__main__";
    globals["__file__"] = path;
    globals["__builtins__"] = py::module_::import("builtins");
    py::eval_file(path, globals);
    return true;
  } catch (py::error_already_set& e) {
    if (e.matches(PyExc_SystemExit)) {
      py::object code = e.value().attr("code");
      // A SystemExit without a code gives 0 and an integer gives itself, so exit(3) quits with 3;
      // any other value, such as a message string, gives 1.
      int exit_code = code.is_none() ? 0 : PyLong_Check(code.ptr()) ? code.cast<int>() : 1;
      if (engine::Player* p = engine::Player::Current()) p->Quit(exit_code);
      return true;
    }
    return fail(ScriptErrorText(e));
  } catch (const std::exception& e) {
    return fail(FullErrorText(e));
  }
}

}  // namespace host
