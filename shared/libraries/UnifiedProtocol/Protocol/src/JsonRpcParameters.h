#pragma once

#include <json/value.h>

#include <string>

namespace unifiedprotocol {

// Readers of one typed member of a parameter object. A missing member changes nothing; a member of
// the wrong type leaves the output alone and appends " :<key>-required type is <type>" to errorText.
// A non-object lets the JSON library's LogicError out; the modules answer it as a bad parameter.
void getStringParameter(const Json::Value &object, const std::string &key, std::string &output,
                        std::string &errorText);
void getUintParameter(const Json::Value &object, const std::string &key, unsigned int &output,
                      std::string &errorText);
void getIntParameter(const Json::Value &object, const std::string &key, int &output, std::string &errorText);
void getBoolParameter(const Json::Value &object, const std::string &key, bool &output,
                      std::string &errorText);

} // namespace unifiedprotocol
