// Script bindings of the networking layer: the net driver with its bound byte arrays, the
// HTTP group and its requests.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "host/frame/gc_io.h"
#include "host/net/gc_http_group.h"
#include "host/net/gc_http_request.h"
#include "host/net/gc_net.h"
#include "host/script/bind_support.h"
#include "host/script/delegate_bridge.h"

namespace host {

namespace py = pybind11;
using script::def_callback;
using script::def_callback_field;
using script::def_instance;

namespace {

// A script bytearray seen through the buffer protocol. The export is held for as long as
// the array is bound, which keeps the array from being resized under the raw address.
std::optional<BufferView> ViewOf(py::handle obj) {
  if (!PyByteArray_Check(obj.ptr())) return std::nullopt;
  auto info = std::shared_ptr<py::buffer_info>(
      new py::buffer_info(py::reinterpret_borrow<py::buffer>(obj).request(true)),
      [](py::buffer_info* b) {
        py::gil_scoped_acquire gil;
        delete b;
      });
  BufferView v;
  v.head = static_cast<uint8_t*>(info->ptr);
  v.size = static_cast<int32_t>(info->size);
  v.keep = info;
  return v;
}

void BindNet(py::module_& m) {
  py::class_<GCNet> cls(m, "GCNet");
  def_instance<GCNet>(cls);
  cls.def("Start", &GCNet::Start)
      .def("Stop", &GCNet::Stop)
      .def("ApplicationFocus", &GCNet::ApplicationFocus)
      .def("BindReadWriteBuffer",
           [](GCNet& net, py::object rbuffer, py::object wbuffer) {
             try {
               std::optional<BufferView> r = ViewOf(rbuffer);
               if (!r) {
                 GCIO::Instance().WriteLine("GE_EXC, rbuffer is not bytearray");
                 return;
               }
               std::optional<BufferView> w = ViewOf(wbuffer);
               if (!w) {
                 GCIO::Instance().WriteLine("GE_EXC, wbuffer is not bytearray");
                 return;
               }
               net.BindReadWriteBuffer(std::move(*r), std::move(*w));
             } catch (const std::exception& e) {
               GCIO::Instance().WriteLine(e.what());
             }
           })
      .def("BindTimeDrive", &GCNet::BindTimeDrive)
      .def("Connect", &GCNet::Connect, py::arg("host"), py::arg("port"), py::arg("net_type") = 0)
      .def("Disconnect", &GCNet::Disconnect)
      .def("ResetSendBuff", &GCNet::ResetSendBuff)
      .def("SendByteArray", &GCNet::SendByteArray)
      .def("SetWaitBigMsg", &GCNet::SetWaitBigMsg)
      .def("Update", &GCNet::Update)
      .def_property(
          "StopRecvMsg", [](const GCNet& n) { return n.stop_recv; }, &GCNet::SetStopRecvMsg)
      .def_property_readonly("DebugMsgSize", &GCNet::DebugMsgSize)
      .def_property_readonly("DebugMsgType", &GCNet::DebugMsgType)
      .def_property_readonly("DebugWaitMsgSize", &GCNet::DebugWaitMsgSize)
      .def_property_readonly("DebugRecvMsgSize", &GCNet::DebugRecvMsgSize);
  def_callback_field(cls, "OnMsgCallback", &GCNet::on_msg_callback);
  def_callback(cls, "AfterConnectCallback", &GCNet::AfterConnectCallback,
               &GCNet::SetAfterConnectCallback);
  def_callback(cls, "AfterDisonnectCallback", &GCNet::AfterDisonnectCallback,
               &GCNet::SetAfterDisonnectCallback);
  def_callback(cls, "AfterApplicationFocusCallback", &GCNet::AfterApplicationFocusCallback,
               &GCNet::SetAfterApplicationFocusCallback);
}

void BindRequest(py::module_& m) {
  using R = GCHttpRequest;
  py::class_<R, std::shared_ptr<R>> cls(m, "GCHttpRequest");
  cls.def_property_readonly("RequestID", &R::RequestID)
      .def_readwrite("NeedGZipDecompress", &R::need_gzip_decompress)
      .def_readwrite("NeedRemoveMetaData", &R::need_remove_metadata)
      .def_readwrite("NeedAsyncDownload", &R::need_async_download)
      .def_readwrite("NeedSoftDownload", &R::need_soft_download)
      .def_readwrite("NeedDownloadSize", &R::need_download_size)
      .def_readwrite("NeedCheckMD5", &R::need_check_md5)
      .def_readwrite("ErrorAsResponse", &R::error_as_response)
      .def_readwrite("ResourcesName", &R::resources_name)
      .def_readwrite("DownloadFilePath", &R::download_file_path)
      .def_readwrite("WarnOnWWWFail", &R::WarnOnWWWFail)
      .def("TryForever", &R::TryForever)
      .def("IsInResource", &R::IsInResource)
      .def("GetWWWDownloadSize", &R::GetWWWDownloadSize)
      .def_static("SetCurrentCnt", &R::SetCurrentCnt)
      .def_static("GetDownloadFromResourcesCnt", &R::GetDownloadFromResourcesCnt)
      .def_static("GetDownloadFromHttpSize", &R::GetDownloadFromHttpSize)
      .def_static("RestDownloadFromHttpSize", &R::RestDownloadFromHttpSize);
  def_callback_field(cls, "AfterResponse", &R::after_response);
}

void BindGroup(py::module_& m) {
  using G = GCHttpGroup;
  py::class_<G> cls(m, "GCHttpGroup");
  def_instance<G>(cls);
  cls.def("HttpAccess", &G::HttpAccess, py::arg("host_port"), py::arg("uri"),
          py::arg("getp") = py::none())
      .def("HttpsAccess", &G::HttpsAccess, py::arg("host_port"), py::arg("uri"),
           py::arg("getp") = py::none())
      .def("HttpDownload", &G::HttpDownload)
      .def("HttpsDownload", &G::HttpsDownload)
      .def("HttpUpload", &G::HttpUpload)
      .def("AllotRequestID", &G::AllotRequestID)
      .def("GetMaxRequestCnt", &G::GetMaxRequestCnt)
      .def("GetWaitRequestCnt", &G::GetWaitRequestCnt)
      .def("GetHaveDownloadSize", &G::GetHaveDownloadSize)
      .def("GetNeedDownloadSize", &G::GetNeedDownloadSize)
      .def("IsBlockNetwork", &G::IsBlockNetwork)
      .def("SetPingURL", &G::SetPingURL)
      .def("StartCheckNetwork", &G::StartCheckNetwork)
      .def_readwrite("StopOnAll", &G::StopOnAll)
      .def_readwrite("StopOnMobileNetWork", &G::StopOnMobileNetWork)
      .def_readwrite("WWWCompleteDownloadSize", &G::WWWCompleteDownloadSize)
      .def_readwrite("LastRequestError", &G::LastRequestError)
      .def_readwrite("UploadFolder", &G::UploadFolder)
      .def_property_readonly("NowRequestID", &G::NowRequestID);
  def_callback_field(cls, "AllDoneCallback", &G::all_done_callback);
  def_callback_field(cls, "UploadFunction", &G::upload_function);
  def_callback_field(cls, "UploadExFunction", &G::uploadex_function);
}

}  // namespace

void bind_net(py::module_& m) {
  BindNet(m);
  BindRequest(m);
  BindGroup(m);
}

}  // namespace host
