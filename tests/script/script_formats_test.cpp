#include "host/script/gc_batch_call.h"
#include "host/script/gc_byte_array.h"
#include "tests/script/python_fixture.h"

namespace gctest {
namespace {

class ScriptFormats : public PythonFixture {
 protected:
  void SetUp() override {
    PythonFixture::SetUp();
    StartPython();
    Run("def packed(v):\n"
        "    p = Host.GCPack()\n"
        "    p.PackObj(v)\n"
        "    a = p.GetByteArray()\n"
        "    return bytes(a.GetBytes())[:a.GetPosition()].hex(' ')\n"
        "def pack_error(v):\n"
        "    try:\n"
        "        packed(v)\n"
        "        return ''\n"
        "    except Exception as e:\n"
        "        return str(e)\n"
        "def unpacked(hextext):\n"
        "    p = Host.GCPack()\n"
        "    p.Unpack(bytes.fromhex(hextext))\n"
        "    return p.UnpackObj()\n");
  }
};

TEST_F(ScriptFormats, PackFromScripts) {
  struct Case {
    const char* value;
    const char* bytes;
  };
  const Case cases[] = {
      {"None", "9c"},
      {"True", "9b"},
      {"False", "9a"},
      {"1", "8b 01 00 00 00"},
      {"-1", "8b ff ff ff ff"},
      {"2**31 - 1", "8b ff ff ff 7f"},
      {"-2**31", "8b 00 00 00 80"},
      {"1.5", "90 03 00 31 2e 35"},
      {"'abc'", "90 03 00 61 62 63"},
      {"''", "90 00 00"},
      {"[1, 'a']", "96 02 00 8b 01 00 00 00 90 01 00 61"},
      {"(1, 'a')", "96 02 00 8b 01 00 00 00 90 01 00 61"},  // a tuple packs as a list
      {"{'k': True}", "92 01 00 90 01 00 6b 9b"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Eval<std::string>(std::string("packed(") + c.value + ")"), c.bytes) << c.value;
  // Chained calls append to the same array.
  EXPECT_EQ(Eval<std::string>("bytes(Host.GCPack().PackObj(1).PackObj(None).GetByteArray()"
                              ".GetBytes())[:6].hex(' ')"),
            "8b 01 00 00 00 9c");
}

TEST_F(ScriptFormats, PackErrorsFromScripts) {
  struct Case {
    const char* value;
    const char* error;
  };
  const Case cases[] = {
      {"2**31", "pack unknown type(int64)"},
      {"-2**31 - 1", "pack unknown type(int64)"},
      {"2**70", "pack unknown type(int (beyond 64 bits))"},
      {"b'x'", "pack unknown type(builtins.bytes)"},
      {"Engine.Vector3(1, 2, 3)", "pack unknown type(Engine.Vector3)"},
      {"'x' * 65536", "pack str too long."},
      {"[0] * 65536", "pack list too long."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Eval<std::string>(std::string("pack_error(") + c.value + ")"), c.error) << c.value;
  // A list that holds itself is an error, not an endless walk.
  Run("loop = []\nloop.append(loop)\n");
  EXPECT_EQ(Eval<std::string>("pack_error(loop)"), "pack nested too deep.");
}

TEST_F(ScriptFormats, UnpackToScriptValues) {
  EXPECT_EQ(Eval<std::string>("repr(unpacked('8dff'))"), "-1");
  EXPECT_EQ(Eval<std::string>("repr(unpacked('8a0000000000010000'))"), "1099511627776");
  EXPECT_EQ(Eval<std::string>("repr(unpacked('91026869'))"), "'hi'");
  EXPECT_EQ(Eval<std::string>("repr(unpacked('9301 8d01 9c'.replace(' ', '')))"), "{1: None}");
  Run("tree = {'a': [1, -7, 'x', None, True, {'n': []}], 'b': 2.5, 'c': (3, 4)}\n"
      "p = Host.GCPack()\n"
      "p.PackObj(tree)\n"
      "q = Host.GCPack()\n"
      "q.Unpack(p.GetByteArray().GetBytes())\n"
      "back = q.UnpackObj()\n");
  EXPECT_EQ(Eval<std::string>("repr(back)"),
            "{'a': [1, -7, 'x', None, True, {'n': []}], 'b': '2.5', 'c': [3, 4]}");
  // Malformed input raises a script error; a duplicate key as well.
  Run("def unpack_error(h):\n"
      "    try:\n"
      "        unpacked(h)\n"
      "        return ''\n"
      "    except Exception as e:\n"
      "        return type(e).__name__\n");
  EXPECT_NE(Eval<std::string>("unpack_error('96ffff')"), "");
  EXPECT_NE(Eval<std::string>("unpack_error('9302 8d01 9c 8d01 9c'.replace(' ', ''))"), "");
  EXPECT_NE(Eval<std::string>("unpack_error('9301 9600009c'.replace(' ', ''))"), "");  // list key
  // [1, [2, <missing>]]: stopped inside a list that is only partly filled; then a whole one.
  EXPECT_NE(
      Eval<std::string>("unpack_error('960200 8b01000000 960200 8b02000000'.replace(' ', ''))"),
      "");
  EXPECT_EQ(Eval<std::string>(
                "repr(unpacked('960200 8b01000000 960200 8b02000000 9c'.replace(' ', '')))"),
            "[1, [2, None]]");
}

// Keys repeat across the dictionaries of a message; each decoded key must still be its own
// text: keys that differ only inside, in length, past the short length or by non-ASCII
// letters, the empty key, and many more keys than a decoding might keep at hand.
TEST_F(ScriptFormats, RepeatedKeysDecodeToTheirOwnText) {
  Run("keys = ['', 'a', 'b', 'ab', 'ba', 'aXb', 'aYb', 'k' * 32, 'k' * 33, 'k' * 31 + 'j',\n"
      "        '\u00e9t\u00e9', '\u00e9t\u00e8', 'x\u00e9', 'x\u00e8']\n"
      "keys += ['key%d' % i for i in range(300)]\n"
      "tree = [{k: i for i, k in enumerate(keys)} for _ in range(3)]\n"
      "tree.append({k[::-1]: k for k in keys})\n"
      "p = Host.GCPack()\n"
      "p.PackObj(tree)\n"
      "q = Host.GCPack()\n"
      "q.Unpack(p.GetByteArray().GetBytes())\n"
      "back = q.UnpackObj()\n"
      "same = back == tree and all(list(d) == list(t) for d, t in zip(back, tree))\n");
  EXPECT_TRUE(Eval<bool>("same"));
  // A key repeated within one dictionary is still refused when it was seen before.
  Run("def dup(h):\n"
      "    try:\n"
      "        unpacked(h)\n"
      "        return ''\n"
      "    except Exception as e:\n"
      "        return str(e)\n");
  EXPECT_EQ(Eval<std::string>("dup('9602 00 9201 00 900100619c 9202 00 900100619c 900100619c'"
                              ".replace(' ', ''))"),
            "unpack dict duplicate key('a')");
}

TEST_F(ScriptFormats, ByteArraySharesStorageWithScripts) {
  Run("a = Host.GCByteArray()\n"
      "a.WriteI32(16909060)\n"
      "a.WriteStringAndSize16('\\u00e9')\n"
      "view = memoryview(a.GetBytes())\n"
      "first = view[0]\n"
      "view[0] = 9\n"
      "a.Reset()\n"
      "after = a.ReadUI8()\n"
      "size = (a.GetSize(), len(a.GetBytes()), len(bytes(a)))\n");
  EXPECT_EQ(Eval<int>("first"), 4);
  EXPECT_EQ(Eval<int>("after"), 9);  // written through the shared storage
  EXPECT_EQ(Eval<std::string>("repr(size)"), "(1024, 1024, 1024)");
  EXPECT_EQ(Eval<std::string>("bytes(a.GetBytes())[4:8].hex(' ')"), "02 00 c3 a9");
}

TEST_F(ScriptFormats, BatchCallsReadTheBoundBytearrayInPlace) {
  Run("import struct\n"
      "B = Host.GCBatchCall.Instance\n"
      "got = []\n"
      "def f0():\n"
      "    got.append(('f0', B.ReadNextInt32()))\n"
      "def f1():\n"
      "    got.append(('f1', B.ReadNextInt32(), B.ReadNextInt32()))\n"
      "B.function_list[0] = f0\n"
      "B.SetFunction(1, f1)\n"
      "buf = bytearray(40)\n"
      "B.BindInt32Buffer(buf)\n"
      "struct.pack_into('<5i', buf, 0, 0, 7, -1, 3, 4)\n"
      "B.SetWriteCnt(5)\n"
      "B.CallAll()\n"
      "first = list(got)\n"
      "struct.pack_into('<2i', buf, 0, 0, 8)\n"  // rewritten in place, not bound again
      "B.SetWriteCnt(2)\n"
      "B.CallAll()\n"
      "B.SetWriteCnt(11)\n"
      "try:\n"
      "    buf.extend(b'1234')\n"
      "    resized = 'yes'\n"
      "except BufferError:\n"
      "    resized = 'refused'\n"
      "B.BindInt32Buffer(b'not a bytearray')\n");
  EXPECT_EQ(Eval<std::string>("repr(first)"), "[('f0', 7), ('f1', 3, 4)]");
  EXPECT_EQ(Eval<std::string>("repr(got[2:])"), "[('f0', 8)]");
  EXPECT_EQ(host::GCBatchCall::Instance().read_cnt, 0);
  EXPECT_EQ(host::GCBatchCall::Instance().write_cnt, 2);
  // The host reads the array in place, so it must not move while bound.
  EXPECT_EQ(Eval<std::string>("resized"), "refused");
  std::string log = Log();
  EXPECT_NE(log.find("GE_EXC, int cnt(11) * 4 > buffer_byte_size(40)"), std::string::npos);
  EXPECT_NE(log.find("GE_EXC, buffer is not bytearray"), std::string::npos);
  EXPECT_EQ(host::GCBatchCall::Instance().buffer_byte_size, 40);
}

}  // namespace
}  // namespace gctest
