// Throwaway TLS certificates for the HTTPS tests, made with the openssl tool in a temporary
// folder: CAs, and server certificates that a CA signed (P-256 keys, quick to make).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace gctest {

class TestCerts {
 public:
  // <name>.pem (the certificate) and <name>.key. Call inside ASSERT_NO_FATAL_FAILURE.
  void MakeCa(const std::string& name) {
    Openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", dir.File(name + ".key"), "-out", dir.File(name + ".pem"), "-days", "2",
             "-subj", "/CN=GC Test CA " + name, "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
  }
  // A server certificate for alt_names ("IP:127.0.0.1,DNS:localhost") signed by the CA ca.
  void MakeServer(const std::string& name, const std::string& ca, const std::string& alt_names,
                  const std::string& serial) {
    dir.Write(name + ".ext", "subjectAltName=" + alt_names + "\n");
    Openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", dir.File(name + ".key"), "-out", dir.File(name + ".csr"), "-subj",
             "/CN=" + name});
    Openssl({"x509", "-req", "-in", dir.File(name + ".csr"), "-CA", dir.File(ca + ".pem"), "-CAkey",
             dir.File(ca + ".key"), "-set_serial", serial, "-days", "2", "-extfile",
             dir.File(name + ".ext"), "-out", dir.File(name + ".pem")});
  }
  // The arguments that make the test server of tools/ speak TLS with the certificate name.
  std::vector<std::string> ServerArgs(const std::string& name) const {
    return {"--tls-cert", dir.File(name + ".pem"), "--tls-key", dir.File(name + ".key")};
  }
  std::string Pem(const std::string& name) const { return dir.File(name + ".pem"); }

  TempDir dir;

 private:
  void Openssl(std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/openssl");
    ProcessResult r = RunProcess(args, 30);
    ASSERT_EQ(r.exit_code, 0) << r.out;
  }
};

}  // namespace gctest
