// A system that only listens: keeps the id of every engine message it is handed.
#pragma once

#include <string>
#include <vector>

#include "core/ISystem.h"
#include "core/Message.h"

namespace tork::test {

class MessageRecorder : public system::ISystem {
public:
    void handleMessage(msg::Message* message) override { ids.push_back(message->id); }
    void update(float, int*) override {}
    std::string getName() const override { return "Recorder"; }
    std::vector<int> ids;
};

} // namespace tork::test
