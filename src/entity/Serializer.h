// A reader of one structured data file: open it, choose a member, read values out of that member.
#pragma once

#include <string>

namespace tork {

class Serializer {
public:
    virtual bool open(const std::string& path) = 0;
    virtual bool isGood() = 0;
    virtual void readInt(int& out, const std::string& key) = 0;
    virtual void readFloat(float& out, const std::string& key) = 0;
    virtual void readString(std::string& out, const std::string& key) = 0;
    virtual void selectMember(const std::string& key) = 0;

protected:
    // Readers live on their user's stack and are never deleted through this interface.
    Serializer() = default;
    Serializer(const Serializer&) = default;
    Serializer& operator=(const Serializer&) = default;
    ~Serializer() = default;
};

} // namespace tork
