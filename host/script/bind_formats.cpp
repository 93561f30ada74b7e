// Script bindings of the byte array, the pack format, the batch call buffer and tab tables.
// Byte storage is shared with scripts through the buffer protocol, never copied.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/script/bind_support.h"
#include "host/script/delegate_bridge.h"
#include "host/script/fast_op.h"
#include "host/script/gc_batch_call.h"
#include "host/script/gc_byte_array.h"
#include "host/script/gc_pack.h"
#include "host/script/gc_pack_decode.h"
#include "host/script/gc_python.h"
#include "host/script/gc_tab_table.h"
#include "host/script/script_bindings.h"

namespace host {

namespace py = pybind11;
using script::def_fast;
using script::def_instance;
using script::def_op;

namespace {

// A host byte storage as scripts see it: a writable buffer over the shared bytes.
struct ByteStorage {
  // Shared ownership keeps the vector alive after the byte array it came from is gone. Storage
  // makes these objects and turns a null pointer into None instead, which is why the buffer and
  // length bindings dereference this without a check.
  ByteArray bytes;
};

// No storage becomes None, and StorageFrom turns None back into null, so a script can pass on what
// it received without losing that case. An empty vector is not null: it gives a ByteStorage of
// length 0.
py::object Storage(const ByteArray& b) {
  if (!b) return py::none();
  return py::cast(ByteStorage{b});
}

// Shares a ByteStorage; copies any other buffer (bytes, bytearray, memoryview).
ByteArray StorageFrom(py::handle h) {
  if (h.is_none()) return nullptr;
  if (py::isinstance<ByteStorage>(h)) return h.cast<ByteStorage&>().bytes;
  // This test has to come before the general buffer path: a GCByteArray also exports a buffer, so
  // below it would be copied and later writes would no longer reach the shared storage.
  if (py::isinstance<GCByteArray>(h)) return h.cast<GCByteArray&>().GetBytes();
  // The borrow checks nothing; it is request() that raises the Python error when the object has no
  // buffer. The returned info keeps the buffer exported until the copy below is done.
  py::buffer_info info = py::reinterpret_borrow<py::buffer>(h).request();
  const auto* p = static_cast<const uint8_t*>(info.ptr);
  // The size counts elements, not bytes, hence the factor: a buffer of 3 four-byte items gives 12
  // bytes.
  return std::make_shared<std::vector<uint8_t>>(p, p + info.size * info.itemsize);
}

// Python containers can refer to themselves: the walk stops at this depth with an error.
constexpr int kMaxPackDepth = GCPack::kMaxDepth;

// Walks the value recursively and appends as it goes, containers as a header followed by their
// items. Nothing here takes back what was already appended when a later item throws, so after an
// error the pack can hold the start of a value.
void PackScript(GCPack& pack, py::handle obj, int depth) {
  // The outermost value has depth 0, so a value inside kMaxPackDepth containers is still accepted
  // and one level more throws. A list that contains itself ends here too.
  if (depth > kMaxPackDepth) throw py::value_error("pack nested too deep.");
  PyObject* o = obj.ptr();
  if (o == Py_None) {
    pack.PackNone();
  } else if (PyBool_Check(o)) {
    // Has to be tested before the integers, because bool is a subclass of int in Python and True
    // would otherwise be packed as the number 1.
    pack.PackBool(o == Py_True);
  } else if (PyLong_Check(o)) {
    int overflow = 0;
    // On overflow the call returns -1 and reports it through the flag alone, so the flag must be
    // tested along with the range. 2147483647 is packed, 2147483648 is refused as "int64", and
    // 2**70 sets the flag and is refused as beyond 64 bits.
    long long v = PyLong_AsLongLongAndOverflow(o, &overflow);
    if (overflow == 0 && v >= INT32_MIN && v <= INT32_MAX)
      pack.PackInt32(static_cast<int32_t>(v));
    else
      GCPack::ThrowUnknownType(overflow == 0 ? "int64" : "int (beyond 64 bits)");
  } else if (PyFloat_Check(o)) {
    pack.PackDouble(PyFloat_AS_DOUBLE(o));
  } else if (PyUnicode_Check(o)) {
    Py_ssize_t n = 0;
    // The text belongs to the string object and stays valid while that lives, so nothing is freed
    // here. Passing the length on keeps embedded zero characters.
    const char* s = PyUnicode_AsUTF8AndSize(o, &n);
    // A string with a lone surrogate has no UTF-8 form; Python has then already set the error that
    // is raised here.
    if (!s) throw py::error_already_set();
    pack.PackString(std::string_view(s, static_cast<size_t>(n)));
  } else if (PyList_Check(o) || PyTuple_Check(o)) {
    py::sequence seq = py::reinterpret_borrow<py::sequence>(obj);
    // The header announces the count before any item, so exactly that many values must follow.
    // Tuples take this path as well and therefore decode as lists.
    pack.PackListHeader(seq.size());
    for (py::handle item : seq) PackScript(pack, item, depth + 1);
  } else if (PyDict_Check(o)) {
    py::dict d = py::reinterpret_borrow<py::dict>(obj);
    // Counts entries, not values: {"a": 1, "b": 2} writes a header of 2 and then four values, each
    // key directly before its value.
    pack.PackDictHeader(d.size());
    for (auto kv : d) {
      PackScript(pack, kv.first, depth + 1);
      PackScript(pack, kv.second, depth + 1);
    }
  } else {
    // The message names the type with its module, so that a script author can find it: a bytes
    // object, which no branch above takes, is reported as "builtins.bytes".
    py::handle type = py::type::handle_of(obj);
    GCPack::ThrowUnknownType(py::str(type.attr("__module__")).cast<std::string>() + "." +
                             py::str(type.attr("__qualname__")).cast<std::string>());
  }
}

// Builds script values straight from the decoder's events with the interpreter's own calls:
// lists made at their final size and filled in place, a duplicate key found by the dictionary
// not growing, each new reference handed on once (no extra reference counting on the way).
class ScriptBuilder final : public PackVisitor {
 public:
  // Room for 16 open containers without reallocating; deeper values just make the vector grow.
  ScriptBuilder() { stack_.reserve(16); }
  ~ScriptBuilder() override {
    // Left over when decoding stopped with an error.
    for (Frame& f : stack_) {
      // The key is null in a list's frame and in a dictionary between entries. The container is
      // not, since Checked throws before a frame is pushed. A half-filled list may be released, as
      // Python skips its empty slots.
      Py_XDECREF(f.key);
      Py_DECREF(f.container);
    }
    // Null when Take has handed the value out or decoding never completed one.
    Py_XDECREF(result_);
  }
  // A copy would release the same references a second time.
  ScriptBuilder(const ScriptBuilder&) = delete;
  ScriptBuilder& operator=(const ScriptBuilder&) = delete;

  // None and the booleans are shared objects, so a reference is added for Put to take over.
  void OnNull() override { Put(Py_NewRef(Py_None)); }
  void OnBool(bool b) override { Put(Py_NewRef(b ? Py_True : Py_False)); }
  void OnInt32(int32_t i) override { Put(Checked(PyLong_FromLong(i))); }
  void OnInt64(int64_t i) override { Put(Checked(PyLong_FromLongLong(i))); }
  // The decoder hands over well-formed UTF-8 only.
  void OnString(std::string_view s) override {
    // A string is a key exactly when the innermost container is a dictionary with no key waiting.
    // Only those go through the cache; string values seldom repeat enough to be looked up here and
    // are made directly.
    if (!stack_.empty() && stack_.back().dict && !stack_.back().key) {
      Put(keys_.Get(s));
      return;
    }
    Put(Text(s));
  }
  void OnListBegin(uint32_t count) override {
    // The slots start out null and are filled by Put in order, so the list must not reach script
    // code before its OnEnd.
    stack_.push_back(Frame{Checked(PyList_New(static_cast<Py_ssize_t>(count))), false});
  }
  // The count is not needed, as the dictionary grows with its entries.
  void OnDictBegin(uint32_t) override { stack_.push_back(Frame{Checked(PyDict_New()), true}); }
  // A finished container becomes a value of the one around it, so its frame has to be popped
  // before Put looks at the top. For [1, {"a": 2}] the 1 fills slot 0, "a" waits as key until 2
  // arrives, the first OnEnd puts the dictionary into slot 1 and the second makes the list the
  // result.
  void OnEnd() override {
    PyObject* done = stack_.back().container;
    stack_.pop_back();
    Put(done);
  }
  // Gives the reference away and leaves null behind, so the destructor does not release it again.
  // Before a value is complete this is a null object, not None.
  py::object Take() { return py::reinterpret_steal<py::object>(std::exchange(result_, nullptr)); }

 private:
  struct Frame {
    // An owned reference, passed on by OnEnd or released by the destructor.
    PyObject* container;
    bool dict;
    PyObject* key = nullptr;  // a dictionary's key waiting for its value
    Py_ssize_t next = 0;      // a list's next index
  };
  // Turns the null of a failed interpreter call into a C++ exception carrying the Python error
  // already set, before a null can be stored.
  static PyObject* Checked(PyObject* o) {
    if (!o) throw py::error_already_set();
    return o;
  }
  static PyObject* Text(std::string_view s) {
    return Checked(PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size())));
  }
  // Dictionary keys repeat across the entries of a message ("id", "kind" in every item): a
  // short ASCII key is made once per decoding and shared, as equal strings may be, with its
  // hash already computed for the next dictionary it goes into.
  class KeyCache {
   public:
    KeyCache() = default;
    KeyCache(const KeyCache&) = delete;
    KeyCache& operator=(const KeyCache&) = delete;
    // Drops the cache's own references only; dictionaries that use a key hold theirs.
    ~KeyCache() {
      for (PyObject* o : slots_) Py_XDECREF(o);
    }
    // Returns a new reference on a hit and on a miss, so the caller treats both alike. Each slot
    // holds one string, and a different key that falls on it replaces it.
    PyObject* Get(std::string_view s) {
      // SlotOf reads the first and last byte, so an empty key must not get that far.
      if (s.empty() || s.size() > kMaxLength) return Text(s);
      PyObject*& slot = slots_[SlotOf(s)];
      // Comparing lengths first keeps memcmp within both texts. A different key in the same slot
      // fails here and is made anew below.
      if (slot && static_cast<size_t>(PyUnicode_GET_LENGTH(slot)) == s.size() &&
          std::memcmp(PyUnicode_DATA(slot), s.data(), s.size()) == 0)
        return Py_NewRef(slot);
      PyObject* o = Text(s);
      // Other strings may use several bytes per character, which the comparison above could not
      // read. The slot takes a second reference, and the previous occupant is released.
      if (PyUnicode_IS_COMPACT_ASCII(o)) Py_XSETREF(slot, Py_NewRef(o));
      return o;
    }

   private:
    static constexpr size_t kSlots = 64;
    static constexpr size_t kMaxLength = 32;
    // Looks at the length and three bytes only, so the cost does not grow with the key. For "id"
    // it is 2*131 + 105*31 + 100*7 + 100 = 4317, which modulo 64 is slot 29; "kind" gives 4711 and
    // slot 39.
    static size_t SlotOf(std::string_view s) {
      const auto* b = reinterpret_cast<const uint8_t*>(s.data());
      size_t n = s.size();
      return (n * 131 + b[0] * 31 + b[n / 2] * 7 + b[n - 1]) % kSlots;
    }
    // Compact ASCII strings only: their length in characters is their length in bytes.
    PyObject* slots_[kSlots] = {};
  };
  // Takes over the reference v.
  void Put(PyObject* v) {
    // With no container open, this is the whole value. The builder serves one value, since a
    // second would overwrite the first without releasing it.
    if (stack_.empty()) {
      result_ = v;
      return;
    }
    Frame& f = stack_.back();
    if (!f.dict) {
      // Takes over the reference and checks no bounds, so the decoder must send no more items than
      // it announced in OnListBegin.
      PyList_SET_ITEM(f.container, f.next++, v);
    } else if (!f.key) {
      f.key = v;
    } else {
      const Py_ssize_t before = PyDict_GET_SIZE(f.container);
      // Unlike the list call, this adds its own references to key and value, so v is released
      // right after, whether or not it failed. On failure the key stays in the frame for the
      // destructor.
      const int failed = PyDict_SetItem(f.container, f.key, v);
      Py_DECREF(v);
      if (failed) throw py::error_already_set();
      // An insertion that did not grow the dictionary replaced an entry: with "a" sent twice the
      // size is 1 before and after the second. Equality is Python's, so 1 and True count as the
      // same key.
      if (PyDict_GET_SIZE(f.container) == before) {
        // The key is moved out of the frame so that it is released once, here, while the exception
        // unwinds.
        const py::object key = py::reinterpret_steal<py::object>(std::exchange(f.key, nullptr));
        GCPack::ThrowDuplicateKey(py::repr(key).cast<std::string>());
      }
      // A null key tells the next Put, and OnString, that a key is expected again.
      Py_CLEAR(f.key);
    }
  }
  std::vector<Frame> stack_;
  PyObject* result_ = nullptr;
  KeyCache keys_;
};

// The reference the batch call keeps on the bound bytearray: an exported buffer, so that
// the array cannot be resized (and its bytes moved) while the host reads it in place.
struct BoundBuffer {
  // Zeroed, so that releasing it after a failed export finds no object and does nothing.
  Py_buffer view{};
  ~BoundBuffer() {
    GCPython& python = GCPython::Instance();
    // The last owner may let go on another thread or after the interpreter has stopped, where the
    // buffer cannot be released. The object is then recorded and counted as leaked, and its export
    // stays in place.
    if (python.IsRunning() && python.OnMainThread()) {
      py::gil_scoped_acquire gil;
      PyBuffer_Release(&view);
    } else if (view.obj) {
      python.AddMemoryLeak(view.obj);
      ++python.python_object_dispose_error_cnt;
    }
  }
};

// Holds no state: each index access goes to the GCBatchCall instance, so a list kept by a script
// shows later changes too.
struct FunctionList {};

// Operations bound as fast calls (function pointers with linkage, as template arguments).
void WriteString(GCByteArray& a, const std::string& s) {
  a.WriteString(s);
}
void WriteStringAndSize16(GCByteArray& a, const std::string& s) {
  a.WriteStringAndSize16(s);
}
// Takes the script object beside the packer it wraps, so that it can return that same object and
// calls can be chained, as in p.PackObj(1).PackObj(2).
py::object PackObj(py::object self, GCPack& p, py::handle obj) {
  PackScript(p, obj, 0);
  return self;
}
// Reads a GCByteArray or ByteStorage in place and other buffers from a copy; None arrives as null
// storage.
void Unpack(GCPack& p, py::handle b) {
  p.Unpack(StorageFrom(b));
}
py::object UnpackObj(GCPack& p) {
  // Made anew for each value, so the key cache lasts for one call and a decoding error releases
  // the partial value on the way out.
  ScriptBuilder builder;
  p.UnpackObjInto(builder);
  return builder.Take();
}

void BindByteArray(py::module_& m) {
  py::class_<ByteStorage>(m, "ByteStorage", py::buffer_protocol())
      .def_buffer([](ByteStorage& s) {
        // One dimension of single bytes, writable, over the vector's own memory.
        return py::buffer_info(s.bytes->data(), 1, py::format_descriptor<uint8_t>::format(), 1,
                               {s.bytes->size()}, {1}, false);
      })
      .def("__len__", [](const ByteStorage& s) { return s.bytes->size(); });

  // A byte array is itself a buffer over its whole storage (bytes(a), memoryview(a)).
  py::class_<GCByteArray, std::shared_ptr<GCByteArray>> cls(m, "GCByteArray",
                                                            py::buffer_protocol());
  cls.def_buffer([](GCByteArray& a) {
       static uint8_t none = 0;
       // Without storage the view has length 0 but still needs an address, which the static byte
       // supplies. The position plays no part: the view starts at byte 0 even after reading.
       uint8_t* p = a.bytes ? a.bytes->data() : &none;
       size_t n = a.bytes ? a.bytes->size() : 0;
       return py::buffer_info(p, 1, py::format_descriptor<uint8_t>::format(), 1, {n}, {1}, false);
     })
      .def(py::init<>())
      .def(py::init([](py::handle b) { return std::make_shared<GCByteArray>(StorageFrom(b)); }))
      .def_readwrite("fence", &GCByteArray::fence, "Position for reading and writing.")
      .def_property(
          "bytes", [](const GCByteArray& a) { return Storage(a.bytes); },
          [](GCByteArray& a, py::handle b) { a.bytes = StorageFrom(b); }, "The storage.")
      .def(
          "GetBytes", [](const GCByteArray& a) { return Storage(a.GetBytes()); },
          "The storage itself, not a copy.")
      .def(
          "SetBytes", [](GCByteArray& a, py::handle b) { a.SetBytes(StorageFrom(b)); },
          "Uses the given bytes as storage and rewinds.")
      .def(
          "ReadBytes",
          [](GCByteArray& a, int32_t i) { return std::make_shared<GCByteArray>(a.ReadBytes(i)); },
          "A copy of bytes at the position, without moving it.")
      .def("LoadFromFile", &GCByteArray::LoadFromFile, "Reads the byte array's file form.")
      .def("SaveToFile", &GCByteArray::SaveToFile, "Writes the byte array's file form.")
      .def("SaveToFileEx", &GCByteArray::SaveToFileEx,
           "Writes the file form of at most a number of bytes.");
  // The hot operations: fast-call descriptors.
  def_fast<&GCByteArray::Reset>(cls, "Reset", "Rewinds to position 0.");
  def_fast<&GCByteArray::GetSize>(cls, "GetSize", "Length of the storage.");
  def_fast<&GCByteArray::GetPosition>(cls, "GetPosition", "The position.");
  def_fast<&GCByteArray::SetPosition>(cls, "SetPosition",
                                      "Moves the position, at most to the end.");
  def_fast<&GCByteArray::ReadI8>(cls, "ReadI8", "Reads a signed byte.");
  def_fast<&GCByteArray::ReadUI8>(cls, "ReadUI8", "Reads an unsigned byte.");
  def_fast<&GCByteArray::ReadI16>(cls, "ReadI16", "Reads a signed 16-bit integer.");
  def_fast<&GCByteArray::ReadUI16>(cls, "ReadUI16", "Reads an unsigned 16-bit integer.");
  def_fast<&GCByteArray::ReadI32>(cls, "ReadI32", "Reads a signed 32-bit integer.");
  def_fast<&GCByteArray::ReadI64>(cls, "ReadI64", "Reads a signed 64-bit integer.");
  def_fast<&GCByteArray::ReadString>(cls, "ReadString", "Reads UTF-8 text of a byte length.");
  def_fast<&GCByteArray::WriteI8>(cls, "WriteI8", "Writes a byte.");
  def_fast<&GCByteArray::WriteUI8>(cls, "WriteUI8", "Writes a byte.");
  def_fast<&GCByteArray::WriteI16>(cls, "WriteI16", "Writes a 16-bit integer.");
  def_fast<&GCByteArray::WriteUI16>(cls, "WriteUI16", "Writes a 16-bit integer.");
  def_fast<&GCByteArray::WriteI32>(cls, "WriteI32", "Writes a 32-bit integer.");
  def_fast<&GCByteArray::WriteI64>(cls, "WriteI64", "Writes a 64-bit integer.");
  def_fast<&GCByteArray::WriteBytes>(cls, "WriteBytes",
                                     "Appends the whole storage of another byte array.");
  def_fast<&WriteString>(cls, "WriteString", "Appends UTF-8 text without a length.");
  def_fast<&WriteStringAndSize16>(cls, "WriteStringAndSize16",
                                  "Appends a 16-bit length and UTF-8 text.");
}

void BindPack(py::module_& m) {
  py::class_<GCPack> cls(m, "GCPack");
  cls.def(py::init<>())
      .def(py::init<std::shared_ptr<GCByteArray>>())
      .def_readwrite("byte_array", &GCPack::byte_array, "The bytes being written or read.");
  def_fast<&PackObj>(cls, "PackObj", "Appends the encoding of a value; returns this packer.");
  def_fast<&GCPack::GetByteArray>(cls, "GetByteArray", "The byte array holding the packed bytes.");
  def_fast<&Unpack>(cls, "Unpack", "Reads from the given bytes from their start.");
  def_fast<&UnpackObj>(cls, "UnpackObj", "Decodes the next value.");
  // The flags become plain integers on the class. The first entry spells out its pair type because
  // the type of the other braced entries is deduced from it.
  for (auto [name, flag] : {std::pair{"NONE_FLAG", GCPack::NONE_FLAG},
                            {"TRUE_FLAG", GCPack::TRUE_FLAG},
                            {"FALSE_FLAG", GCPack::FALSE_FLAG},
                            {"SMALL_LIST_FLAG", GCPack::SMALL_LIST_FLAG},
                            {"BIG_LIST_FLAG", GCPack::BIG_LIST_FLAG},
                            {"SMALL_DICT_FLAG", GCPack::SMALL_DICT_FLAG},
                            {"BIG_DICT_FLAG", GCPack::BIG_DICT_FLAG},
                            {"SMALL_STRING_FLAG", GCPack::SMALL_STRING_FLAG},
                            {"BIG_STRING_FLAG", GCPack::BIG_STRING_FLAG},
                            {"SUPER_BIG_STRING_FLAG", GCPack::SUPER_BIG_STRING_FLAG},
                            {"SIGNED_INT8_FLAG", GCPack::SIGNED_INT8_FLAG},
                            {"SIGNED_INT16_FLAG", GCPack::SIGNED_INT16_FLAG},
                            {"SIGNED_INT32_FLAG", GCPack::SIGNED_INT32_FLAG},
                            {"SIGNED_INT64_FLAG", GCPack::SIGNED_INT64_FLAG}})
    cls.attr(name) = static_cast<int>(flag);
}

void BindBatchCall(py::module_& m) {
  py::class_<FunctionList>(m, "GCBatchCallFunctionList")
      .def("__len__", [](const FunctionList&) { return GCBatchCall::kFunctionCount; })
      .def("__getitem__",
           [](const FunctionList&, int32_t id) {
             // Negative ids do not count from the end as in a Python list. The IndexError past the
             // last id also ends a script's for loop, which falls back on indexing because there
             // is no __iter__.
             if (id < 0 || id >= GCBatchCall::kFunctionCount) throw py::index_error();
             return script::DelegateValue<>{GCBatchCall::Instance().function_list[id]};
           })
      .def("__setitem__", [](const FunctionList&, int32_t id, py::handle f) {
        if (id < 0 || id >= GCBatchCall::kFunctionCount) throw py::index_error();
        GCBatchCall::Instance().SetFunction(id, script::ToDelegate<>(f, "EmptyDelegate"));
      });

  py::class_<GCBatchCall> cls(m, "GCBatchCall");
  def_instance<GCBatchCall>(cls);
  cls.def_readwrite("read_cnt", &GCBatchCall::read_cnt, "Index of the next integer to read.")
      .def_readwrite("write_cnt", &GCBatchCall::write_cnt,
                     "Number of valid integers in the buffer.")
      .def_readwrite("call_cnt_per_update", &GCBatchCall::call_cnt_per_update,
                     "Least integers consumed per frame.")
      .def_readonly("buffer_byte_size", &GCBatchCall::buffer_byte_size,
                    "Size of the bound buffer in bytes.")
      .def_property_readonly(
          "function_list", [](const GCBatchCall&) { return FunctionList{}; },
          "The ten command functions by id.")
      .def_property("CallCntPerUpdate", nullptr, &GCBatchCall::SetCallCntPerUpdate,
                    "Least integers consumed per frame.")
      .def(
          "BindInt32Buffer",
          [](GCBatchCall& b, py::handle obj) {
            // Only a bytearray is bound; bytes and other buffers are reported through the host's
            // own call instead of an exception raised here.
            if (!PyByteArray_Check(obj.ptr())) {
              b.BindInt32BufferNotByteArray();
              return;
            }
            auto keep = std::make_shared<BoundBuffer>();
            if (PyObject_GetBuffer(obj.ptr(), &keep->view, PyBUF_SIMPLE) != 0)
              throw py::error_already_set();
            // The length is in bytes, so a 400-byte array has room for 100 integers. The keeper
            // goes along with the raw pointer, because the address holds only while the export
            // does.
            b.BindInt32Buffer(static_cast<const uint8_t*>(keep->view.buf),
                              static_cast<int32_t>(keep->view.len), keep);
          },
          "Binds a bytearray as the command stream.")
      .def("ReadNextInt32", &GCBatchCall::ReadNextInt32, "Reads the next integer of the stream.")
      .def(
          "SetFunction",
          [](GCBatchCall& b, int32_t id, py::handle f) {
            b.SetFunction(id, script::ToDelegate<>(f, "EmptyDelegate"));
          },
          "Stores the command function of an id.");
  def_fast<&GCBatchCall::SetWriteCnt>(cls, "SetWriteCnt",
                                      "Announces how many integers were written.");
  // The command functions can be script callables set through SetFunction, so script code may run
  // inside this call.
  def_op<&GCBatchCall::CallAll>(cls, "CallAll", "Runs every pending command now.");
  def_op<&GCBatchCall::Start>(cls, "Start", "Runs pending commands every frame from now on.");
  def_op<&GCBatchCall::Update>(cls, "Update", "Runs this frame's share of pending commands.");
  def_op<&GCBatchCall::CallTo>(cls, "CallTo", "Runs commands up to an index.");
}

void BindTabTable(py::module_& m) {
  // The table shares the storage of a GCByteArray or ByteStorage and gets its own copy of any
  // other buffer.
  py::class_<GCTabTable>(m, "GCTabTable")
      .def(py::init([](py::handle b) { return GCTabTable(StorageFrom(b)); }))
      .def(
          "GetBytes", [](const GCTabTable& t) { return Storage(t.GetBytes()); }, "The table bytes.")
      .def("GetHeadString", &GCTabTable::GetHeadString, "A cell of a head row.")
      .def(
          "GetBodyList",
          [](const GCTabTable& t, const std::string& key) -> py::object {
            const GCTabTable::Row* row = t.GetBodyList(key);
            // A null row becomes None, which a script can tell from a row without cells. The cast
            // below copies the row, so the script's value does not point into the table.
            if (!row) return py::none();
            return py::cast(*row);
          },
          "The cells of a body row.")
      .def(
          "GetTail", [](const GCTabTable& t) { return Storage(t.GetTail()); },
          "The bytes after the table.");
}

}  // namespace

void bind_formats(py::module_& m) {
  // Comes before the pack, whose constructor takes a GCByteArray: pybind11 writes the script name
  // of a type into a signature only if the class is already registered.
  BindByteArray(m);
  BindPack(m);
  BindBatchCall(m);
  BindTabTable(m);
}

}  // namespace host
