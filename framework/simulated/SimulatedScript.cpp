// A simulated printer's script: the lines a test or a script file gives,
// and which of their conditions applies as the printer's labels go by.
#include "SimulatedBus.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <sstream>

namespace usb {

namespace {

// These kinds change the status byte, and scriptedStatus() has a case for each.
bool isStatusKind(SimulatedCondition::Kind k)
{
    return k == SimulatedCondition::Busy || k == SimulatedCondition::NoLabels || k == SimulatedCondition::Jam
        || k == SimulatedCondition::CoverOpen;
}

bool isSilence(SimulatedCondition::Kind k)
{
    return k == SimulatedCondition::Silent;
}

// Digits only, as std::stoul would also take signs and leading spaces. At most nine digits keep
// the value below 2^32, so it fits an unsigned. On failure value is unchanged.
bool readCount(const std::string& word, std::size_t& value)
{
    if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos || word.size() > 9)
        return false;
    value = std::stoul(word);
    return true;
}

// One line: what, its numbers, then "after N labels" and "for T ms" in any order.
bool parseLine(const std::vector<std::string>& w, SimulatedCondition& c, std::string& error)
{
    static const std::pair<const char*, SimulatedCondition::Kind> kinds[] = {
        {"busy", SimulatedCondition::Busy},           {"no-labels", SimulatedCondition::NoLabels},
        {"jam", SimulatedCondition::Jam},             {"cover-open", SimulatedCondition::CoverOpen},
        {"silent", SimulatedCondition::Silent},       {"fail-writes", SimulatedCondition::FailWrites},
        {"unplug", SimulatedCondition::Unplug}};
    auto kind = std::find_if(std::begin(kinds), std::end(kinds), [&](auto& k) { return w[0] == k.first; });
    if (kind == std::end(kinds)) {
        error = "unknown condition \"" + w[0] + "\"";
        return false;
    }
    // Starts from the defaults, so words left out of the line keep those values.
    c = SimulatedCondition{};
    c.kind = kind->second;
    std::size_t i = 1;
    if (c.kind == SimulatedCondition::FailWrites) {
        // A count of zero is accepted and gives a condition that does not fail any write.
        if (i >= w.size() || !readCount(w[i], c.count)) {
            error = "fail-writes needs the number of writes";
            return false;
        }
        ++i;
        // For "fail-writes 2 code 0x10 after 3 labels", i goes from 1 to 2, then to 4 past the
        // code, and the loop below takes the last three words.
        if (i + 1 < w.size() && w[i] == "code") {
            char* end = nullptr;
            // Base 0 accepts decimal, 0x for hexadecimal and a leading 0 for octal. Zero is
            // refused, since a failing write needs an error to return.
            unsigned long code = std::strtoul(w[i + 1].c_str(), &end, 0);
            if (!end || *end || code > 0xFFFFFFFFul || code == 0) {
                error = "bad code \"" + w[i + 1] + "\"";
                return false;
            }
            c.code = Status(std::uint32_t(code));
            i += 2;
        }
    }
    // Takes exactly four words and no other clause, because it is measured in bytes and not in
    // labels or time.
    if (c.kind == SimulatedCondition::Unplug) {
        if (w.size() != 4 || w[1] != "after" || !readCount(w[2], c.count) || c.count == 0 || w[3] != "bytes") {
            error = "unplug takes \"after N bytes\"";
            return false;
        }
        return true;
    }
    // Each clause is three words long. One given twice overwrites the first, and "for" is refused
    // with fail-writes, which ends by its count.
    while (i < w.size()) {
        std::size_t n = 0;
        if (w[i] == "after" && i + 2 < w.size() && readCount(w[i + 1], n)
            && (w[i + 2] == "labels" || w[i + 2] == "label")) {
            c.afterLabels = n;
        } else if (w[i] == "for" && i + 2 < w.size() && readCount(w[i + 1], n) && w[i + 2] == "ms"
                   && c.kind != SimulatedCondition::FailWrites) {
            c.forMs = unsigned(n);
        } else {
            error = "unexpected \"" + w[i] + "\"";
            return false;
        }
        i += 3;
    }
    return true;
}

} // namespace

// Conditions are appended to out, so on an error those of the lines before it are already there.
// The error names the line, and blank and comment lines count in its number.
bool parseSimulatedScript(const std::string& text, std::vector<SimulatedCondition>& out, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty())
            continue;
        SimulatedCondition c;
        if (!parseLine(w, c, error)) {
            error = "line " + std::to_string(number) + ": " + error;
            return false;
        }
        out.push_back(c);
    }
    return true;
}

void SimulatedPrinter::setScript(std::vector<SimulatedCondition> conditions)
{
    // An unplug becomes a byte mark counted from now, and the last one given wins. The other
    // conditions start unused, but their label counts run from the printer's first label, not from
    // this call.
    std::lock_guard lock(_mutex);
    _conditions.clear();
    for (const auto& c : conditions) {
        if (c.kind == SimulatedCondition::Unplug)
            _unplugAfter = _receivedTotal + c.count;
        else
            _conditions.emplace_back().line = c;
    }
}

// The first condition of the kinds asked for that applies now.
SimulatedPrinter::Condition* SimulatedPrinter::applying(bool (*kind)(SimulatedCondition::Kind))
{
    // The caller holds _mutex, and the pointer returned is good only while _conditions stays
    // unchanged. Order in the script matters: an earlier condition that applies hides the later
    // ones.
    auto now = std::chrono::steady_clock::now();
    for (auto& c : _conditions) {
        if (!kind(c.line.kind) || _reported < c.line.afterLabels)
            continue;
        // Ends by count alone; bulkWrite() raises used for each write it fails.
        if (c.line.kind == SimulatedCondition::FailWrites) {
            if (c.used < c.line.count)
                return &c;
            continue;
        }
        // The clock starts when the condition is first found to apply, not when its label count is
        // reached. After "busy for 100 ms", a "jam for 200 ms" gets its full time from the first
        // request that finds the busy over.
        if (!c.met) {
            c.met = true;
            c.since = now;
        }
        // Zero means no limit. An expired condition keeps its start time, so it does not come
        // back.
        if (c.line.forMs && now - c.since >= std::chrono::milliseconds(c.line.forMs))
            continue;
        return &c;
    }
    return nullptr;
}

bool SimulatedPrinter::silentNow()
{
    // While _silent is set the script is not asked, so the time of a scripted silence does not
    // start.
    return _silent || applying(isSilence);
}

bool SimulatedPrinter::scriptedStatus(std::uint8_t& status)
{
    // Without a condition status is left as it was, and the caller falls back on its own.
    Condition* c = applying(isStatusKind);
    if (!c)
        return false;
    switch (c->line.kind) {
    case SimulatedCondition::Busy: status = kBusy; break;
    case SimulatedCondition::NoLabels: status = kReady | 0x01; break;
    case SimulatedCondition::Jam: status = kReady | 0x02; break;
    // Only CoverOpen gets here, as isStatusKind() lets no other kind through.
    default: status = kReady | 0x20; break;
    }
    return true;
}

} // namespace usb
