#pragma once

// Puts a secure channel into a known state for the known-answer tests: a fixed own key pair and peer
// key, a fixed session key and counters. Only the tests link it; the program has no way in.

#include "secureCommunicationCtrl.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <cstdint>

struct secureCommunicationCtrlTestAccess
{
    // The own key pair from a PEM private key; false when it is no EC key.
    static bool installOwnKey(secureCommunicationCtrl &channel, const QByteArray &privateKeyPem);
    // The peer's public key as an uncompressed point (04 | X | Y) on the curve, decoded the way a
    // received authentication frame's key field is.
    static bool installPeerKey(secureCommunicationCtrl &channel, int nid, const QByteArray &point);
    // An established session (our request sent, the response accepted) with the key and counters.
    static void installSession(secureCommunicationCtrl &channel, const QByteArray &sessionKey,
                               uint32_t sendCounter, uint32_t receiveCounter);
    static QByteArray sessionKey(const secureCommunicationCtrl &channel);
    // The IV the channel uses for a frame with this counter.
    static QByteArray iv(secureCommunicationCtrl &channel, uint32_t counter);
};

// What the reference implementation (tests/cryptutils/kat_reference.py, on python3's cryptography)
// answers for the arguments and input: its standard output, empty when it failed.
QByteArray katReference(const QStringList &arguments, const QByteArray &input = {});
// The reference's payload frames for the plain bytes cut into pieces of at most piece bytes, with
// counters rising from counter; empty when it failed.
QList<QByteArray> katReferenceFrames(const QByteArray &sessionKey, uint32_t counter, int piece,
                                     const QByteArray &plain);
