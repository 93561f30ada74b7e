find_package(Threads REQUIRED)
# The system (Debian) interpreter, whatever python3 is first on PATH: the embedded library
# and the packed standard library ("py4a") must be the same build.
set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The interpreter whose library is embedded")
# Its own library and headers, as it reports them: a search could find another build's.
execute_process(COMMAND ${Python3_EXECUTABLE} -c
  "import sysconfig as s; print(s.get_config_var('LIBDIR') + '/' + s.get_config_var('LDLIBRARY'), end=';'); print(s.get_paths()['include'], end='')"
  OUTPUT_VARIABLE gc_python_paths RESULT_VARIABLE gc_python_rc)
if(NOT gc_python_rc EQUAL 0)
  message(FATAL_ERROR "Failed to ask ${Python3_EXECUTABLE} for its library: is python3-dev installed?")
endif()
list(GET gc_python_paths 0 gc_python_library)
list(GET gc_python_paths 1 gc_python_include)
set(Python3_LIBRARY ${gc_python_library} CACHE FILEPATH "The embedded interpreter library")
set(Python3_INCLUDE_DIR ${gc_python_include} CACHE PATH "The embedded interpreter headers")
find_package(Python3 3.11 EXACT REQUIRED COMPONENTS Interpreter Development.Embed)
find_package(pybind11 CONFIG REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(glm REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(LIBAV REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
find_package(GTest REQUIRED)
include(GoogleTest)
find_package(benchmark QUIET)

# Header-only standalone Asio.
add_library(gc_asio INTERFACE)
target_compile_definitions(gc_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(gc_asio INTERFACE Threads::Threads)
if(GCHOST_SANITIZE MATCHES "thread")
  # ThreadSanitizer cannot model standalone fences; Asio's queues are mutex-guarded anyway.
  target_compile_definitions(gc_asio INTERFACE ASIO_DISABLE_FENCED_BLOCK)
endif()
