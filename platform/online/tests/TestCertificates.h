/*
 * Builds a throw-away set of keys and certificates by running certtool in a fresh folder under
 * /tmp, all within the constructor. The templates are written first, then the commands run in
 * order of need, and `ok` turns true once the last one has succeeded. A test checks `ok` before it
 * uses the paths, since they are filled in even when a command fails.
 */
#pragma once
// Certificates made by certtool for the tests of TLS links: an authority,
// a server certificate it signed for 127.0.0.1 and "localhost", and a
// second, unrelated authority. Everything lives in a temporary folder that
// goes with the object.

#include "platform/tests/ChildProcess.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace online_test {

class TestCertificates {
public:
    TestCertificates()
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array, not a
        // pointer to a literal.
        char pattern[] = "/tmp/online-certs-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr) return;
        dir = made;
        caKey = dir + "/ca.key";
        caCert = dir + "/ca.pem";
        serverKey = dir + "/server.key";
        serverCert = dir + "/server.pem";
        otherCaCert = dir + "/other-ca.pem";
        const std::string otherKey = dir + "/other-ca.key";
        Write("ca.tmpl", "cn = \"Test lobby authority\"\nca\ncert_signing_key\nexpiration_days = 2\n");
        Write("server.tmpl",
              "cn = \"localhost\"\ndns_name = \"localhost\"\nip_address = \"127.0.0.1\"\ntls_www_server\n"
              "encryption_key\nsigning_key\nexpiration_days = 2\n");
        // The chain stops at the first command that fails. The server certificate needs the
        // authority's key and certificate, so those come before it. The other authority reuses
        // ca.tmpl: it bears the same name and differs in its key.
        ok = Run({"/usr/bin/certtool", "--generate-privkey", "--key-type=ecdsa", "--outfile", caKey}) &&
             Run({"/usr/bin/certtool", "--generate-self-signed", "--load-privkey", caKey, "--template", dir + "/ca.tmpl",
                  "--outfile", caCert}) &&
             Run({"/usr/bin/certtool", "--generate-privkey", "--key-type=ecdsa", "--outfile", serverKey}) &&
             Run({"/usr/bin/certtool", "--generate-certificate", "--load-privkey", serverKey, "--load-ca-certificate", caCert,
                  "--load-ca-privkey", caKey, "--template", dir + "/server.tmpl", "--outfile", serverCert}) &&
             Run({"/usr/bin/certtool", "--generate-privkey", "--key-type=ecdsa", "--outfile", otherKey}) &&
             Run({"/usr/bin/certtool", "--generate-self-signed", "--load-privkey", otherKey, "--template", dir + "/ca.tmpl",
                  "--outfile", otherCaCert});
    }
    ~TestCertificates()
    {
        if (!dir.empty()) {
            // With an error_code, a removal that fails does not throw out of the destructor.
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    }

    bool ok = false;
    std::string dir, caKey, caCert, serverKey, serverCert, otherCaCert;

private:
    // The stream is a temporary, closed at the end of the statement, so the text is flushed before
    // certtool reads it.
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir + "/" + name) << text; }
    bool Run(const std::vector<std::string>& args)
    {
        const pid_t pid = SpawnChildProcess(args, {}, dir + "/certtool.log", true);
        return pid > 0 && ReapChildProcess(pid, 30) == 0;
    }
};

}  // namespace online_test
