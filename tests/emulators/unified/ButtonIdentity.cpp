/*
 * Loads a test identity from files in a folder named by an environment variable; a missing setting
 * or file throws, so no partly filled identity is returned.
 */
#include "ButtonIdentity.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

std::string ButtonIdentity::pkiFolder()
{
    const char *folder = std::getenv("LUMI_UNIFIED_PKI");
    // A variable set to nothing counts as unset.
    if (!folder || !*folder)
        throw std::runtime_error("LUMI_UNIFIED_PKI is not set");
    return folder;
}

std::string ButtonIdentity::readFile(const std::string &name)
{
    std::ifstream in(pkiFolder() + "/" + name, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + name);
    std::ostringstream bytes;
    // Copies the bytes unchanged, so a line end in a key file becomes part of the key.
    bytes << in.rdbuf();
    return bytes.str();
}

ButtonIdentity ButtonIdentity::load(const std::string &name, const std::string &ca,
                                    const std::string &pairingKeyFile)
{
    ButtonIdentity identity;
    identity.certificatePem = readFile(name + ".pem");
    identity.privateKeyPem = readFile(name + ".key");
    identity.caPem = readFile(ca + ".pem");
    identity.pairingKey = readFile(pairingKeyFile);
    identity.sessionSecret = readFile("session.secret");
    return identity;
}
