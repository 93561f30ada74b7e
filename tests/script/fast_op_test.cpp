// The fast-call host operations: the same results and errors as pybind11's dispatch, a
// TypeError (never a crash) for a foreign or uninitialised self, and singletons' Instance.
#include "tests/script/python_fixture.h"

namespace gctest {
namespace {

class FastOps : public PythonFixture {
 protected:
  void SetUp() override {
    PythonFixture::SetUp();
    StartPython();
    // error_of takes a callable so that the failing expression is evaluated inside its try. It
    // returns only the class name, which lets the tests compare plain strings.
    Run("def error_of(f):\n"
        "    try:\n"
        "        f()\n"
        "        return 'no error'\n"
        "    except Exception as e:\n"
        "        return type(e).__name__\n");
  }
};

TEST_F(FastOps, ReadWriteAndPositionRoundTrip) {
  // 250 and 65000 lie above the signed maxima 127 and 32767, so reading them as signed would give
  // -6 and -536. WriteString stores no length, so the reader must pass 2, while
  // WriteStringAndSize16 puts a 16-bit length first, which ReadI16 returns as 3 before the text is
  // read. The reads must follow the order of the writes.
  Run("a = Host.GCByteArray()\n"
      "a.WriteI8(-2); a.WriteUI8(250); a.WriteI16(-300); a.WriteUI16(65000)\n"
      "a.WriteI32(-70000); a.WriteI64(-2**40); a.WriteString('ab'); a.WriteStringAndSize16('xyz')\n"
      "end = a.GetPosition()\n"
      "a.SetPosition(0)\n"
      "got = [a.ReadI8(), a.ReadUI8(), a.ReadI16(), a.ReadUI16(), a.ReadI32(), a.ReadI64(),\n"
      "       a.ReadString(2), a.ReadI16(), a.ReadString(3), a.GetPosition() == end]\n"
      "a.SetPosition(10**6)\n"
      "clamped = a.GetPosition() == a.GetSize()\n"
      "a.Reset()\n");
  EXPECT_EQ(Eval<std::string>("repr(got)"),
            "[-2, 250, -300, 65000, -70000, -1099511627776, 'ab', 3, 'xyz', True]");
  // A position beyond the end is cut to the size instead of being refused.
  EXPECT_TRUE(Eval<bool>("clamped"));
  EXPECT_EQ(Eval<int>("a.GetPosition()"), 0);
  // Another byte array as an argument, and the packer's chained calls returning itself.
  Run("b = Host.GCByteArray()\n"
      "b.WriteBytes(a)\n"
      "p = Host.GCPack()\n"
      "same = p.PackObj(1) is p\n"
      "q = Host.GCPack()\n"
      "q.Unpack(p.GetByteArray())\n");
  // Writing a into b must advance b by the whole size of a, although the position of a is 0 at
  // that moment.
  EXPECT_EQ(Eval<int>("b.GetPosition()"), Eval<int>("a.GetSize()"));
  // The check uses identity, so a new wrapper around the same packer would fail it.
  EXPECT_TRUE(Eval<bool>("same"));
  EXPECT_EQ(Eval<int>("q.UnpackObj()"), 1);
}

TEST_F(FastOps, WrongSelfOrArgumentsAreTypeErrors) {
  struct Case {
    const char* call;
    const char* error;
  };
  // Calling through the class lets a row pass any object as self. The TypeError rows fail on self
  // or on the arguments, where 1.5 is refused rather than cut to 1. The two RuntimeError rows have
  // acceptable types and fail in the operation itself: reading from an empty array and packing
  // 2**40, which does not fit 32 bits.
  const Case cases[] = {
      {"Host.GCByteArray.ReadI32(Host.GCPack())", "TypeError"},
      {"Host.GCByteArray.ReadI32(5)", "TypeError"},
      {"Host.GCByteArray.ReadI32()", "TypeError"},
      {"Host.GCPack.UnpackObj(Host.GCByteArray())", "TypeError"},
      {"Host.GCIO.WriteLine(Host.GCTime.Instance, 'x')", "TypeError"},
      // An object made by __new__ alone holds no host value.
      {"Host.GCByteArray.__new__(Host.GCByteArray).ReadI32()", "TypeError"},
      {"Host.GCPack.__new__(Host.GCPack).PackObj(1)", "TypeError"},
      {"Host.GCByteArray().WriteI32('x')", "TypeError"},
      {"Host.GCByteArray().WriteI32(1.5)", "TypeError"},
      {"Host.GCByteArray().WriteI32()", "TypeError"},
      {"Host.GCByteArray().WriteI32(1, 2)", "TypeError"},
      {"Host.GCByteArray().WriteI32(i=1)", "TypeError"},
      {"Host.GCByteArray().WriteString(1)", "TypeError"},
      {"Host.GCByteArray().ReadI32()", "RuntimeError"},
      {"Host.GCPack().PackObj(2**40)", "RuntimeError"},
      {"Host.GCTime.UpdateCnt.fget(Host.GCPack())", "TypeError"},
  };
  // Each row's text becomes the body of a lambda, so a bad call raises inside error_of and not
  // while its argument is being built.
  for (const Case& c : cases)
    EXPECT_EQ(Eval<std::string>(std::string("error_of(lambda: ") + c.call + ")"), c.error)
        << c.call;
}

TEST_F(FastOps, ClockGettersFollowTheClock) {
  Tick(3);
  EXPECT_EQ(Eval<int>("Host.GCTime.Instance.UpdateCnt"), host::GCTime::Instance().UpdateCnt());
  // The script value is read first and the host value second, with no Tick between them, so the
  // clock must not move between the two reads.
  EXPECT_EQ(Eval<int>("Host.GCTime.Instance.ClientUpMillisecond"),
            host::GCTime::Instance().ClientUpMillisecond());
  // A lambda cannot contain an assignment, so setattr stands in for one.
  EXPECT_EQ(Eval<std::string>("error_of(lambda: setattr(Host.GCTime.Instance, 'UpdateCnt', 1))"),
            "AttributeError");
}

TEST_F(FastOps, DocstringsKeepTheSignatureLine) {
  EXPECT_EQ(Eval<std::string>("Host.GCByteArray.ReadI32.__doc__"),
            "ReadI32(self: Host.GCByteArray) -> int\n\nReads a signed 32-bit integer.\n");
  EXPECT_EQ(Eval<std::string>("Host.GCPack.PackObj.__doc__.splitlines()[0]"),
            "PackObj(self: object, arg0: handle) -> object");
  // A getter keeps pybind11's signature line; the property keeps its docstring.
  EXPECT_EQ(Eval<std::string>("Host.GCTime.UpdateCnt.fget.__doc__"),
            "(arg0: Host.GCTime) -> int\n");
  EXPECT_EQ(Eval<std::string>("Host.GCTime.UpdateCnt.__doc__"), "Frames counted so far.");
}

TEST_F(FastOps, InstanceIsOneObjectAndStaysReadOnly) {
  // Reading the class dictionary yields the descriptor itself, while Host.GCTime.Instance would
  // run its getter and yield the object.
  Run("first = Host.GCTime.Instance\n"
      "raw = vars(Host.GCTime)['Instance']\n");
  EXPECT_TRUE(Eval<bool>("Host.GCTime.Instance is first"));
  EXPECT_EQ(Eval<int>("Host.GCTime.Instance.UpdateCnt"), host::GCTime::Instance().UpdateCnt());
  EXPECT_TRUE(Eval<bool>("isinstance(raw, property) and 'static' in type(raw).__name__"));
  EXPECT_EQ(Eval<std::string>("raw.fget.__doc__.splitlines()[-1]"),
            "The one instance, made on first use.");
  // pybind11's metaclass hands an assignment on the class to the static property. With no setter
  // that raises, where a plain class attribute would simply be replaced.
  EXPECT_EQ(Eval<std::string>("error_of(lambda: setattr(Host.GCTime, 'Instance', 1))"),
            "AttributeError");
  EXPECT_TRUE(Eval<bool>("Host.GCTime.Instance is first"));
}

}  // namespace
}  // namespace gctest
