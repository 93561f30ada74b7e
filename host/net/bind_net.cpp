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
  // Accepts a bytearray or a subclass of it. Other objects, such as bytes or None, give an empty
  // result here, so the caller can name the wrong argument in its log line.
  if (!PyByteArray_Check(obj.ptr())) return std::nullopt;
  // Passing true asks for a writable buffer. The buffer_info owns the Python export and releases
  // it in its destructor, so sharing this one object lets the copies of a view share a single
  // export.
  auto info = std::shared_ptr<py::buffer_info>(
      new py::buffer_info(py::reinterpret_borrow<py::buffer>(obj).request(true)),
      [](py::buffer_info* b) {
        // The last copy of a view may be dropped on a thread that does not hold the GIL, and
        // releasing a Python buffer needs it. Acquiring it again on a thread that already holds it
        // does no harm.
        py::gil_scoped_acquire gil;
        delete b;
      });
  BufferView v;
  // This raw address is good only while keep holds the export. Without it a script could resize
  // the array and move its storage.
  v.head = static_cast<uint8_t*>(info->ptr);
  // size counts items, and a bytearray's items are one byte each, so bytearray(4096) gives 4096.
  v.size = static_cast<int32_t>(info->size);
  v.keep = info;
  return v;
}

void BindNet(py::module_& m) {
  py::class_<GCNet> cls(m, "GCNet");
  def_instance<GCNet>(cls);
  // The quoted names are the scripts' interface, so a C++ member can be renamed freely but its
  // string cannot. No call guard is given, so these methods start with the GIL held. Connect's
  // arguments also work as keywords, and leaving out net_type passes 0. StopRecvMsg reads the
  // field directly but is written through SetStopRecvMsg, so a script's assignment runs that
  // method; the Debug properties refuse assignment.
  cls.def("Start", &GCNet::Start, "Starts the network driver.")
      .def("Stop", &GCNet::Stop, "Stops the network driver and drops the connection.")
      .def("ApplicationFocus", &GCNet::ApplicationFocus, "Tells the driver of a focus change.")
      .def(
          "BindReadWriteBuffer",
          [](GCNet& net, py::object rbuffer, py::object wbuffer) {
            // Failures in here end as a log line instead of a Python exception. The script gets
            // None either way and cannot tell from the result whether the arrays were bound.
            try {
              std::optional<BufferView> r = ViewOf(rbuffer);
              if (!r) {
                GCIO::Instance().WriteLine("GE_EXC, rbuffer is not bytearray");
                return;
              }
              // Both arrays are checked before the driver is touched. If the first is a bytearray
              // and the second is bytes, the second message is logged, the existing binding stays,
              // and leaving the function drops r, which makes the first array resizable again.
              std::optional<BufferView> w = ViewOf(wbuffer);
              if (!w) {
                GCIO::Instance().WriteLine("GE_EXC, wbuffer is not bytearray");
                return;
              }
              net.BindReadWriteBuffer(std::move(*r), std::move(*w));
            } catch (const std::exception& e) {
              GCIO::Instance().WriteLine(e.what());
            }
          },
          "Binds the script's receive and send bytearrays.")
      .def("BindTimeDrive", &GCNet::BindTimeDrive,
           "Drives the network from the per-frame delegate.")
      .def("Connect", &GCNet::Connect, py::arg("host"), py::arg("port"), py::arg("net_type") = 0,
           "Connects to the game server.")
      .def("Disconnect", &GCNet::Disconnect, "Drops the game-server connection.")
      .def("ResetSendBuff", &GCNet::ResetSendBuff, "Empties the send queue.")
      .def("SendByteArray", &GCNet::SendByteArray, "Sends a framed message from the send array.")
      .def("SetWaitBigMsg", &GCNet::SetWaitBigMsg,
           "Allows or refuses messages bigger than the receive array.")
      .def("Update", &GCNet::Update, "Hands received messages to the message callback.")
      .def_property(
          "StopRecvMsg", [](const GCNet& n) { return n.stop_recv; }, &GCNet::SetStopRecvMsg,
          "Whether received messages are held back.")
      .def_property_readonly("DebugMsgSize", &GCNet::DebugMsgSize,
                             "Size of the last received message.")
      .def_property_readonly("DebugMsgType", &GCNet::DebugMsgType,
                             "Type of the last received message.")
      .def_property_readonly("DebugWaitMsgSize", &GCNet::DebugWaitMsgSize,
                             "Size of the message being received.")
      .def_property_readonly("DebugRecvMsgSize", &GCNet::DebugRecvMsgSize,
                             "Bytes of the message received so far.");
  // This callback is given as a plain member, while the three after it are given as a getter and
  // setter pair, so GCNet's own accessors stand between the script and those.
  def_callback_field(cls, "OnMsgCallback", &GCNet::on_msg_callback,
                     "Called with each received message.");
  def_callback(cls, "AfterConnectCallback", &GCNet::AfterConnectCallback,
               &GCNet::SetAfterConnectCallback, "Called after a connect attempt.");
  def_callback(cls, "AfterDisonnectCallback", &GCNet::AfterDisonnectCallback,
               &GCNet::SetAfterDisonnectCallback, "Called after the connection dropped.");
  def_callback(cls, "AfterApplicationFocusCallback", &GCNet::AfterApplicationFocusCallback,
               &GCNet::SetAfterApplicationFocusCallback, "Called after a focus change.");
}

void BindRequest(py::module_& m) {
  using R = GCHttpRequest;
  // The shared_ptr holder matches how the host owns a request: a script's reference keeps it alive
  // after the host lets go, and the reverse. With pybind11's default holder, a shared_ptr could
  // not be handed to scripts. No constructor is bound, so scripts receive requests rather than
  // create them.
  py::class_<R, std::shared_ptr<R>> cls(m, "GCHttpRequest");
  // The def_readwrite entries go straight to the fields: no setter runs, and a value that cannot
  // be converted raises TypeError. The def_static entries concern the class as a whole and are
  // called without a request, as in GCHttpRequest.SetCurrentCnt(4).
  cls.def_property_readonly("RequestID", &R::RequestID, "The group's id for this request.")
      .def_readwrite("NeedGZipDecompress", &R::need_gzip_decompress,
                     "Whether the answer is gzip data.")
      .def_readwrite("NeedRemoveMetaData", &R::need_remove_metadata,
                     "Whether the answer ends with a metadata trailer.")
      .def_readwrite("NeedAsyncDownload", &R::need_async_download,
                     "Whether the file is written on the background worker.")
      .def_readwrite("NeedSoftDownload", &R::need_soft_download,
                     "Whether a file in the package is only recorded, not copied.")
      .def_readwrite("NeedDownloadSize", &R::need_download_size,
                     "Expected answer length; 0 for no check.")
      .def_readwrite("NeedCheckMD5", &R::need_check_md5,
                     "Whether the answer ends with its MD5 digest.")
      .def_readwrite("ErrorAsResponse", &R::error_as_response,
                     "Whether a failed answer reaches the handler as an answer.")
      .def_readwrite("ResourcesName", &R::resources_name,
                     "Name of the same file inside the package.")
      .def_readwrite("DownloadFilePath", &R::download_file_path,
                     "Where the downloaded file is written.")
      .def_readwrite("WarnOnWWWFail", &R::WarnOnWWWFail,
                     "Whether a failed last try writes a warning.")
      .def("TryForever", &R::TryForever, "Retries the request without limit.")
      .def("IsInResource", &R::IsInResource, "Whether the package holds the file.")
      .def("GetWWWDownloadSize", &R::GetWWWDownloadSize, "Bytes received so far by the transfer.")
      .def_static("SetCurrentCnt", &R::SetCurrentCnt,
                  "Sets how many requests may transfer at once.")
      .def_static("GetDownloadFromResourcesCnt", &R::GetDownloadFromResourcesCnt,
                  "Downloads served from the package.")
      .def_static("GetDownloadFromHttpSize", &R::GetDownloadFromHttpSize,
                  "Bytes received over HTTP.")
      .def_static("RestDownloadFromHttpSize", &R::RestDownloadFromHttpSize,
                  "Resets the HTTP byte count.");
  def_callback_field(cls, "AfterResponse", &R::after_response, "Called with the answer bytes.");
}

void BindGroup(py::module_& m) {
  using G = GCHttpGroup;
  py::class_<G> cls(m, "GCHttpGroup");
  def_instance<G>(cls);
  // Leaving out getp passes None to the access methods. Their argument names can be used as
  // keywords, so renaming host_port, uri or getp would break such calls; the download and upload
  // methods name no arguments and take them by position only. NowRequestID can only be read, while
  // the byte count and last error text can also be assigned by scripts.
  cls.def("HttpAccess", &G::HttpAccess, py::arg("host_port"), py::arg("uri"),
          py::arg("getp") = py::none(), "Starts an HTTP GET request.")
      .def("HttpsAccess", &G::HttpsAccess, py::arg("host_port"), py::arg("uri"),
           py::arg("getp") = py::none(), "Starts an HTTPS GET request.")
      .def("HttpDownload", &G::HttpDownload, "Starts an HTTP download into a file.")
      .def("HttpsDownload", &G::HttpsDownload, "Starts an HTTPS download into a file.")
      .def("HttpUpload", &G::HttpUpload, "Uploads a file with the installed upload function.")
      .def("AllotRequestID", &G::AllotRequestID, "Hands out the next request id.")
      .def("GetMaxRequestCnt", &G::GetMaxRequestCnt, "Most requests pending at once.")
      .def("GetWaitRequestCnt", &G::GetWaitRequestCnt, "Requests pending now.")
      .def("GetHaveDownloadSize", &G::GetHaveDownloadSize, "Bytes downloaded by pending requests.")
      .def("GetNeedDownloadSize", &G::GetNeedDownloadSize, "Bytes expected by pending requests.")
      .def("IsBlockNetwork", &G::IsBlockNetwork,
           "Whether the network check found the network blocked.")
      .def("SetPingURL", &G::SetPingURL, "Sets the address of the network check.")
      .def("StartCheckNetwork", &G::StartCheckNetwork, "Starts a network check.")
      .def_readwrite("StopOnAll", &G::StopOnAll, "Whether requests stop on any network.")
      .def_readwrite("StopOnMobileNetWork", &G::StopOnMobileNetWork,
                     "Whether requests stop on a mobile network.")
      .def_readwrite("WWWCompleteDownloadSize", &G::WWWCompleteDownloadSize,
                     "Bytes of completed downloads.")
      .def_readwrite("LastRequestError", &G::LastRequestError,
                     "Error text of the last failed request.")
      .def_readwrite("UploadFolder", &G::UploadFolder, "Folder that uploads are read from.")
      .def_property_readonly("NowRequestID", &G::NowRequestID, "The last request id handed out.");
  def_callback_field(cls, "AllDoneCallback", &G::all_done_callback,
                     "Called when every pending request finished.");
  def_callback_field(cls, "UploadFunction", &G::upload_function,
                     "Uploads a file: url and relative path.");
  def_callback_field(cls, "UploadExFunction", &G::uploadex_function,
                     "Uploads bytes: url and bytes.");
}

}  // namespace

// To be run once per interpreter, since pybind11 raises an error when the same C++ type is
// registered a second time.
void bind_net(py::module_& m) {
  BindNet(m);
  // Requests are registered before the group because pybind11 writes type names into a method's
  // signature when it is defined; a type registered later would appear there under its C++ name.
  BindRequest(m);
  BindGroup(m);
}

}  // namespace host
