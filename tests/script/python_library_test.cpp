// The standard library that the built-in resource installs: each module a script author may
// reach for imports from the installed folder and works, extension modules included.
#include <string>

#include "host/script/gc_python.h"
#include "tests/script/python_fixture.h"

namespace gctest {
namespace {

// Has the interpreter running before a test body begins; PythonFixture only prepares the archive
// and the log, and its TearDown does the stopping.
class PythonLibrary : public PythonFixture {
 protected:
  void SetUp() override {
    // Comes first because it copies the archive into the application package, and the start below
    // installs from there.
    PythonFixture::SetUp();
    // A failed assertion inside StartPython returns from StartPython alone, but GoogleTest skips
    // the test body after a fatal failure in SetUp, so no script runs without an interpreter.
    StartPython();
  }
};

// All cases run in one interpreter and one __main__, so names and loaded modules of earlier cases
// are still there for later ones. A new case should import the helpers it uses itself, as those
// here do, and not lean on its place in the table.
TEST_F(PythonLibrary, ModulesWorkFromTheInstalledFolder) {
  struct Case {
    // Goes after "import" as it is, so it may be dotted. Such an import binds just the top
    // package, hence the checks write out full names such as
    // concurrent.futures.ThreadPoolExecutor.
    const char* module;
    // Text outside ASCII is written with a doubled backslash, so that Python and not the C++
    // compiler resolves the escape and the script source itself stays ASCII.
    const char* check;  // statements; an AssertionError or any other error fails the case
  };
  // decimal and pickle fall back to Python code when their extension module is missing, so those
  // cases import _decimal and _pickle by name to make the lack an error. The unittest case runs a
  // passing, a failing and a skipped test and expects (3, 1, 0, 1); its report goes to a StringIO,
  // which keeps the planned failure out of the test output. monthrange(2020, 2) is (5, 29) because
  // that month began on a Saturday, with Monday as 0. The socket and ssl checks need no network: a
  // socket pair, a numeric address and a context without a connection.
  const Case cases[] = {
      {"unittest",
       "import io\n"
       "class T(unittest.TestCase):\n"
       "    def test_pass(self): self.assertEqual(1 + 1, 2)\n"
       "    def test_fail(self): self.assertEqual(1, 2)\n"
       "    @unittest.skip('skipped')\n"
       "    def test_skip(self): pass\n"
       "r = unittest.TextTestRunner(stream=io.StringIO()).run(\n"
       "    unittest.defaultTestLoader.loadTestsFromTestCase(T))\n"
       "assert (r.testsRun, len(r.failures), len(r.errors), len(r.skipped)) == (3, 1, 0, 1)\n"},
      {"logging",
       "import io\n"
       "s = io.StringIO()\n"
       "h = logging.StreamHandler(s)\n"
       "h.setFormatter(logging.Formatter('%(levelname)s %(name)s %(message)s'))\n"
       "log = logging.getLogger('probe')\n"
       "log.addHandler(h)\n"
       "log.warning('\\u7f51 %d', 3)\n"
       "log.debug('hidden')\n"
       "assert s.getvalue() == 'WARNING probe \\u7f51 3\\n', s.getvalue()\n"},
      {"decimal",
       "import _decimal\n"
       "D = decimal.Decimal\n"
       "assert D('0.1') + D('0.2') == D('0.3')\n"
       "with decimal.localcontext() as c:\n"
       "    c.prec = 30\n"
       "    assert str(D(1) / D(7)) == '0.142857142857142857142857142857'\n"
       "assert D('1.005').quantize(D('0.01'), decimal.ROUND_HALF_UP) == D('1.01')\n"},
      {"datetime",
       "d = datetime.datetime.strptime('2020-06-23 09:15:30', '%Y-%m-%d %H:%M:%S')\n"
       "assert d == datetime.datetime(2020, 6, 23, 9, 15, 30)\n"
       "assert d.strftime('%a %d %b %Y') == 'Tue 23 Jun 2020'\n"
       "assert datetime.date.fromisoformat('2020-02-29').toordinal() == 737484\n"},
      {"calendar",
       "assert calendar.monthrange(2020, 2) == (5, 29)\n"
       "assert calendar.isleap(2000) and not calendar.isleap(1900)\n"
       "assert 'June 2020' in calendar.month(2020, 6)\n"},
      {"uuid",
       "u = uuid.uuid4()\n"
       "assert u.version == 4 and uuid.UUID(str(u)) == u\n"
       "assert str(uuid.uuid5(uuid.NAMESPACE_DNS, 'python.org')) == \\\n"
       "    '886313e1-3b8a-5372-9b90-0c9aee199e5d'\n"
       "assert uuid.uuid1().version == 1\n"},
      {"dataclasses",
       "@dataclasses.dataclass(order=True, frozen=True)\n"
       "class P:\n"
       "    x: int\n"
       "    tags: tuple = dataclasses.field(default=(), compare=False)\n"
       "assert P(1) < P(2) and P(1, ('a',)) == P(1)\n"
       "assert dataclasses.asdict(P(3)) == {'x': 3, 'tags': ()}\n"
       "assert repr(P(1)) == 'P(x=1, tags=())'\n"},
      {"zipfile",
       "import gzip, bz2, lzma, os, tarfile, tempfile\n"
       "data = '\\u7f51\\u7edc'.encode() * 1000\n"
       "with tempfile.TemporaryDirectory() as d:\n"
       "    z = os.path.join(d, 'a.zip')\n"
       "    with zipfile.ZipFile(z, 'w', zipfile.ZIP_DEFLATED) as f:\n"
       "        f.writestr('\\u6587/b.bin', data)\n"
       "    with zipfile.ZipFile(z) as f:\n"
       "        assert f.namelist() == ['\\u6587/b.bin'] and f.read('\\u6587/b.bin') == data\n"
       "    g = os.path.join(d, 'a.gz')\n"
       "    with gzip.open(g, 'wb') as f:\n"
       "        f.write(data)\n"
       "    with gzip.open(g) as f:\n"
       "        assert f.read() == data\n"
       "    t = os.path.join(d, 'a.tar.xz')\n"
       "    with tarfile.open(t, 'w:xz') as f:\n"
       "        f.add(z, 'a.zip')\n"
       "    with tarfile.open(t) as f:\n"
       "        assert f.getnames() == ['a.zip']\n"
       "assert bz2.decompress(bz2.compress(data)) == data\n"
       "assert lzma.decompress(lzma.compress(data)) == data\n"},
      {"subprocess",
       "r = subprocess.run(['/bin/sh', '-c', 'echo \"$0\"', '\\u7f51'], capture_output=True,\n"
       "                   text=True, check=True)\n"
       "assert r.stdout == '\\u7f51\\n', r\n"},
      {"tempfile",
       "import os\n"
       "with tempfile.NamedTemporaryFile('w+', suffix='.txt') as f:\n"
       "    f.write('\\u7f51\\u7edc')\n"
       "    f.seek(0)\n"
       "    assert f.read() == '\\u7f51\\u7edc'\n"
       "    assert os.path.exists(f.name)\n"
       "assert not os.path.exists(f.name)\n"},
      {"socket",
       "import select, selectors\n"
       "a, b = socket.socketpair()\n"
       "with a, b:\n"
       "    a.sendall('\\u7f51'.encode())\n"
       "    assert select.select([b], [], [], 5)[0] == [b]\n"
       "    assert b.recv(16).decode() == '\\u7f51'\n"
       "assert socket.getaddrinfo('127.0.0.1', 80, type=socket.SOCK_STREAM)[0][4] == \\\n"
       "    ('127.0.0.1', 80)\n"},
      {"encodings.gbk",
       "import codecs\n"
       "cases = [('\\u7f51\\u7edc abc', ['utf-8', 'utf-16', 'utf-16-le', 'utf-32', 'gbk',\n"
       "                                 'gb2312', 'gb18030', 'cp936', 'hz']),\n"
       "         ('\\u7db2\\u7d61', ['big5', 'big5hkscs', 'cp950']),\n"
       "         ('\\u65e5\\u672c\\u8a9e', ['shift_jis', 'euc_jp', 'iso2022_jp', 'cp932']),\n"
       "         ('\\ud55c\\uad6d\\uc5b4', ['euc_kr', 'cp949'])]\n"
       "for text, names in cases:\n"
       "    for enc in names:\n"
       "        assert text.encode(enc).decode(enc) == text, enc\n"
       "assert '\\u7f51\\u7edc'.encode('gbk') == b'\\xcd\\xf8\\xc2\\xe7'\n"
       "assert codecs.lookup('cp1252').name == 'cp1252'\n"
       "assert 'caf\\xe9'.encode('latin-1').decode('cp1252') == 'caf\\xe9'\n"},
      {"hashlib",
       "import hmac, secrets\n"
       "assert hashlib.sha256(b'abc').hexdigest().startswith('ba7816bf')\n"
       "assert hashlib.md5(b'').hexdigest() == 'd41d8cd98f00b204e9800998ecf8427e'\n"
       "assert hmac.new(b'k', b'm', 'sha1').hexdigest() == \\\n"
       "    '772b71c8a2997e768be01d9711e4a4f34a24ef33'\n"
       "assert len(secrets.token_hex(8)) == 16\n"},
      {"ssl",
       "c = ssl.create_default_context()\n"
       "assert c.verify_mode == ssl.CERT_REQUIRED and ssl.OPENSSL_VERSION\n"},
      {"sqlite3",
       "db = sqlite3.connect(':memory:')\n"
       "db.execute('create table t (v text)')\n"
       "db.execute('insert into t values (?)', ('\\u7f51',))\n"
       "assert db.execute('select v from t').fetchall() == [('\\u7f51',)]\n"},
      {"ctypes",
       "libc = ctypes.CDLL(None)\n"
       "assert libc.strlen(b'abc') == 3\n"},
      {"asyncio",
       "async def f(x):\n"
       "    await asyncio.sleep(0)\n"
       "    return x * 2\n"
       "async def main():\n"
       "    return await asyncio.gather(f(1), f(2))\n"
       "assert asyncio.run(main()) == [2, 4]\n"},
      {"concurrent.futures",
       "with concurrent.futures.ThreadPoolExecutor(2) as ex:\n"
       "    assert list(ex.map(abs, [-1, -2])) == [1, 2]\n"},
      {"xml.etree.ElementTree",
       "e = xml.etree.ElementTree.fromstring('<a><b k=\"\\u7f51\">t</b></a>')\n"
       "assert e.find('b').get('k') == '\\u7f51'\n"},
      {"fractions",
       "import statistics\n"
       "assert fractions.Fraction(1, 3) + fractions.Fraction(1, 6) == fractions.Fraction(1, 2)\n"
       "assert statistics.median([3, 1, 2]) == 2\n"},
      {"csv",
       "import io\n"
       "s = io.StringIO()\n"
       "csv.writer(s).writerow(['a,b', '\\u7f51'])\n"
       "assert next(csv.reader(io.StringIO(s.getvalue()))) == ['a,b', '\\u7f51']\n"},
      {"urllib.parse",
       "assert urllib.parse.quote('\\u7f51 x') == '%E7%BD%91%20x'\n"
       "assert urllib.parse.urlsplit('http://h:8/p?q=1').port == 8\n"},
      {"argparse",
       "p = argparse.ArgumentParser()\n"
       "p.add_argument('--n', type=int)\n"
       "assert p.parse_args(['--n', '3']).n == 3\n"},
      {"pickle",
       "import _pickle, copy\n"
       "v = {'k': [1, 2.5, '\\u7f51', None], 't': (1,)}\n"
       "assert pickle.loads(pickle.dumps(v)) == v == copy.deepcopy(v)\n"},
  };
  // Failures below do not end the loop, so one run shows each module that is broken.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    // Run catches the Python error and records it as a failure. If the import itself fails, the
    // Eval below fails too and compares an empty string, so a missing module is reported more than
    // once.
    Run(std::string("import ") + c.module + "\n" + c.check);
    // The part of the origin before /lib/python3.11/ is the install folder; a module taken from a
    // library under /usr would give /usr instead. Extension modules in lib-dynload would pass as
    // well, as their path holds the same folder. For a dotted name __import__ returns the top
    // package, so xml.etree.ElementTree is judged by the origin of xml. An origin without that
    // folder is left unsplit and fails the comparison.
    EXPECT_EQ(Eval<std::string>("__import__('" + std::string(c.module) +
                                "').__spec__.origin.split('/lib/python3.11/')[0]"),
              host::GCPython::Instance().python_install_path);
  }
}

}  // namespace
}  // namespace gctest
