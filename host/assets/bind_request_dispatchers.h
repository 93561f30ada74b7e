// The dispatchers of the asynchronous requests: they hand a script callable the request
// itself (the same script object the script made), and the kind names of their rows.
// Binding-side header (pybind11).
#pragma once

#include <pybind11/pybind11.h>

#include <functional>
#include <memory>

#include "host/assets/async_load_requests.h"
#include "host/assets/gc_scene_mgr.h"
#include "host/script/safe_dispatcher.h"

namespace host {

namespace script {
class DispatcherTable;
}

// Callback kinds of the request handlers, as the dispatcher table names them. The archive
// open's handler and the template error handler have no dispatcher: a script callable
// handed there is refused with the "not registered" warning.
inline constexpr const char* kAsyncLoadABCompleteHandler = "AsyncLoadABCompleteHandler";
inline constexpr const char* kAsyncLoadPrefabCompleteHandler = "AsyncLoadPrefabCompleteHandler";
inline constexpr const char* kAsyncLoadPrefabProgressHandler = "AsyncLoadPrefabProgressHandler";
inline constexpr const char* kAsyncLoadPrefabErrorHandler = "AsyncLoadPrefabErrorHandler";
inline constexpr const char* kAsyncLoadSceneCompleteHandler = "AsyncLoadSceneCompleteHandler";
inline constexpr const char* kAsyncLoadSceneProgressHandler = "AsyncLoadSceneProgressHandler";
inline constexpr const char* kAsyncUnloadSceneCompleteHandler = "AsyncUnloadSceneCompleteHandler";
inline constexpr const char* kAsyncUnloadSceneProgressHandler = "AsyncUnloadSceneProgressHandler";

// Boxes the request as its shared script object. The argument list keeps only a weak
// reference: the request holds this dispatcher through its handler, so a strong one would
// keep both alive for ever. A request not owned by a shared pointer reaches scripts as None.
template <class Request>
class GC_SCRIPT_HIDDEN RequestDispatcher : public TypedDispatcher<Request*> {
 public:
  using TypedDispatcher<Request*>::TypedDispatcher;
  void Invoke(Request* r) override {
    this->arr.clear();
    std::weak_ptr<Request> weak = r ? r->weak_from_this() : std::weak_ptr<Request>();
    this->arr.emplace_back(std::function<pybind11::object()>([weak]() -> pybind11::object {
      if (std::shared_ptr<Request> s = weak.lock()) return pybind11::cast(s);
      return pybind11::none();
    }));
    this->SafeDispatch(this->arr);
  }
};

#define GC_REQUEST_DISPATCHER(Name, Request)                        \
  class GC_SCRIPT_HIDDEN Name : public RequestDispatcher<Request> { \
   public:                                                          \
    using RequestDispatcher::RequestDispatcher;                     \
  }
GC_REQUEST_DISPATCHER(GCAsyncLoadSceneCompleteDispatcher, AsyncLoadSceneRequest);
GC_REQUEST_DISPATCHER(GCAsyncLoadSceneProgressDispatcher, AsyncLoadSceneRequest);
GC_REQUEST_DISPATCHER(GCAsyncUnloadSceneCompleteDispatcher, AsyncUnloadSceneRequest);
GC_REQUEST_DISPATCHER(GCAsyncUnloadSceneProgressDispatcher, AsyncUnloadSceneRequest);
GC_REQUEST_DISPATCHER(GCAsyncLoadPrefabCompleteDispatcher, AsyncLoadPrefabRequest);
GC_REQUEST_DISPATCHER(GCAsyncLoadPrefabProgressDispatcher, AsyncLoadPrefabRequest);
#undef GC_REQUEST_DISPATCHER

}  // namespace host
