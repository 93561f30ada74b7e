// An embedded interpreter for one test: a player on a manual clock, the built "py4a" in the
// application package, the log open in the persistent folder, and helpers to run scripts.
#pragma once

#include <gtest/gtest.h>
#include <pybind11/embed.h>
#include <pybind11/stl.h>

#include <filesystem>
#include <string>

#include "host/frame/gc_io.h"
#include "host/frame/gc_time.h"
#include "host/script/gc_python.h"
#include "tests/support/modules_fixture.h"
#include "tests/support/player_fixture.h"
#include "tests/support/text_count.h"

namespace gctest {

namespace py = pybind11;

class PythonFixture : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    std::filesystem::copy_file(Py4aPath(), app.File("resources/py4a.bytes"));
    host::GCIO::Instance().StartFileLog();
  }
  void TearDown() override {
    host::GCPython::Instance().Stop();
    host::GCIO::Instance().Stop();
    PlayerFixture::TearDown();
  }
  static std::string Py4aPath() { return BinaryDir() + "/sample_app/resources/py4a.bytes"; }

  void StartPython() {
    RegisterTestModules();
    host::GCPython::Instance().Start();
    ASSERT_TRUE(host::GCPython::Instance().IsRunning()) << Log();
  }
  // Runs statements in __main__ (Host and Engine imported); a script error fails the test.
  void Run(const std::string& code) {
    py::gil_scoped_acquire gil;
    try {
      py::exec("import Host, Engine\n" + code, Main());
    } catch (py::error_already_set& e) {
      ADD_FAILURE() << e.what();
    }
  }
  template <class T>
  T Eval(const std::string& expr) {
    py::gil_scoped_acquire gil;
    try {
      return py::eval(expr, Main()).cast<T>();
    } catch (py::error_already_set& e) {
      ADD_FAILURE() << e.what();
      return T{};
    }
  }
  // Writes a module into the script folder (pycode).
  void WriteModule(const std::string& name, const std::string& code) {
    std::string path = host::GCPython::Instance().python_code_path + "/" + name + ".py";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(code.data(), 1, code.size(), f);
    std::fclose(f);
  }
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) host::GCTime::Instance().Update();
  }
  std::string Log() const { return data.Exists("gc_output.txt") ? data.Read("gc_output.txt") : ""; }
  static size_t Count(const std::string& text, const std::string& what) {
    return CountIn(text, what);
  }

 private:
  static py::object Main() { return py::module_::import("__main__").attr("__dict__"); }
};

}  // namespace gctest
