/*
 * Fills the asset layer's part of a dispatcher table owned by the caller. For scene loads, scene
 * unloads and template loads, it ties the complete and progress handler ids to a dispatcher type
 * and that type's name.
 */
#include "host/assets/bind_request_dispatchers.h"
#include "host/assets/bind_assets.h"

#include "host/script/delegate_bridge.h"

namespace host {

// Rows follow table order, so a new one belongs at its place in that order. The string repeats the
// template argument and has to be renamed with it.
void AddRequestRows(script::DispatcherTable& t) {
  t.Register<GCAsyncLoadSceneCompleteDispatcher>(kAsyncLoadSceneCompleteHandler,
                                                 "GCAsyncLoadSceneCompleteDispatcher");
  t.Register<GCAsyncLoadSceneProgressDispatcher>(kAsyncLoadSceneProgressHandler,
                                                 "GCAsyncLoadSceneProgressDispatcher");
  t.Register<GCAsyncUnloadSceneCompleteDispatcher>(kAsyncUnloadSceneCompleteHandler,
                                                   "GCAsyncUnloadSceneCompleteDispatcher");
  t.Register<GCAsyncUnloadSceneProgressDispatcher>(kAsyncUnloadSceneProgressHandler,
                                                   "GCAsyncUnloadSceneProgressDispatcher");
  t.Register<GCAsyncLoadPrefabCompleteDispatcher>(kAsyncLoadPrefabCompleteHandler,
                                                  "GCAsyncLoadPrefabCompleteDispatcher");
  t.Register<GCAsyncLoadPrefabProgressDispatcher>(kAsyncLoadPrefabProgressHandler,
                                                  "GCAsyncLoadPrefabProgressDispatcher");
}

}  // namespace host
