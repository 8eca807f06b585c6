#pragma once

#include <string>

// What one emulated Button (or the Base Unit's own secure store) holds: its certificate and key,
// the authority it trusts, the pairing key and the session secret. Read from the test PKI folder
// that make_unified_pki.sh made; never written into code.
struct ButtonIdentity
{
    std::string certificatePem;
    std::string privateKeyPem;
    std::string caPem;
    std::string pairingKey;
    std::string sessionSecret;

    // The folder of the test PKI (LUMI_UNIFIED_PKI in the environment).
    static std::string pkiFolder();
    // Reads <name>.pem and <name>.key, the authority <ca>.pem and the two secrets.
    static ButtonIdentity load(const std::string &name, const std::string &ca = "ca",
                               const std::string &pairingKeyFile = "pairing.key");
    static std::string readFile(const std::string &name);
};
