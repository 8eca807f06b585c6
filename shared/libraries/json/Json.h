#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// JSON text to and from a tree of variants: objects are QVariantMap, arrays QVariantList, strings
// QString, numbers qlonglong (negative integers), qulonglong (other integers) or double (text with a
// "."), true/false bool and null an invalid QVariant.
//
// The reader is lenient, and peers rely on it: commas are optional (and may repeat), an integer
// text that does not convert (such as "1e5") reads as 0 with success, and whatever follows the
// first complete value is ignored. Arrays and objects nest at most gJsonMaxDepth deep; deeper
// input fails. The writer uses fixed spacing ("{ "a" : 1 }", "[ 1, 2 ]") and writes control
// characters without a short escape as \u00XX.
//
// Both are free functions without state; any thread may call them.

constexpr int gJsonMaxDepth = 256;

// Sets success to true first, to false on any failure (the result is then an invalid variant or
// the empty container that failed). A null text gives an invalid variant with success.
QVariant gfJsonParse(const QString &json, bool &success);

// Sets success to true first; on failure returns a null byte array and sets success to false.
QByteArray gfJsonSerialize(const QVariant &data, bool &success);

// As above without the flag: failure shows as a null byte array.
QByteArray gfJsonSerialize(const QVariant &data);
