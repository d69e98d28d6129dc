/*
 * Holds the quit flag in one atomic, read and written with relaxed order, and the probe in a plain
 * pointer that check() consults only while the flag is down.
 */
#include "core/QuitRequest.h"

#include <atomic>

namespace tork {

namespace {

std::atomic<bool> quitRaised{false};
QuitRequest::Probe platformProbe = nullptr;

} // namespace

void QuitRequest::raise() {
    quitRaised.store(true, std::memory_order_relaxed);
}

void QuitRequest::clear() {
    quitRaised.store(false, std::memory_order_relaxed);
}

bool QuitRequest::raised() {
    return quitRaised.load(std::memory_order_relaxed);
}

void QuitRequest::setProbe(Probe probe) {
    platformProbe = probe;
}

QuitRequest::Probe QuitRequest::getProbe() {
    return platformProbe;
}

bool QuitRequest::check() {
    if (raised()) return true;
    if (platformProbe == nullptr || !platformProbe()) return false;
    // Latching the probe's answer lets later checks skip the probe.
    raise();
    return true;
}

} // namespace tork
