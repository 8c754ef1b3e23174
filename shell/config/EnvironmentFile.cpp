/*
 * Runs each entry that EntryReader yields through one EntryApplier, which maps the entry's name to
 * a key and writes its value into the StartupConfig. The applier carries one piece of state across
 * entries, whether values are in OEM form, so the order of entries matters. A ZOQCHARSET entry
 * changes how every later value is read, and its own value is converted too when an earlier entry
 * turned OEM on.
 */
#include "shell/config/EnvironmentFile.h"

#include "shell/config/AsciiCase.h"
#include "shell/config/CaseKey.h"
#include "shell/config/CharsetTables.h"
#include "shell/config/CollatingKeys.h"
#include "shell/config/EntryReader.h"
#include "shell/config/EnvironmentKeys.h"
#include "shell/config/TextKeys.h"
#include "shell/config/ValueItems.h"

namespace fr {
namespace {

class EntryApplier {
public:
    EntryApplier(const Charset& charset, StartupConfig& config)
        : tables_(charset), config_(config) {}

    void apply(const EnvironmentEntry& entry) {
        const EnvironmentKey key = keyOf(entry.name);
        if (key == EnvironmentKey::None)
            return;
        if (!oemValues_) {
            applyKey(key, entry.name, entry.value);
            return;
        }
        // When conversion fails the whole entry, ZOQCHARSET included, is skipped, leaving the
        // earlier setting in force.
        if (const auto converted = tables_.charset().fromOem(entry.value))
            applyKey(key, entry.name, *converted);
    }

private:
    void applyKey(EnvironmentKey key, std::string_view name, std::string_view value) {
        switch (key) {
        case EnvironmentKey::Charset:
            // Any value other than OEM, in any case, turns conversion off again, so a later
            // non-OEM ZOQCHARSET restores plain values for the entries after it.
            oemValues_ = sameIgnoringCase(wholeItem(value), "OEM");
            break;
        case EnvironmentKey::CollatingOrder:
            applyCollatingOrder(value, tables_, config_.collation);
            break;
        case EnvironmentKey::Case:
            applyCaseTable(value, tables_, config_.caseTable);
            break;
        case EnvironmentKey::Digraph:
            applyDigraphs(value, config_.collation);
            break;
        case EnvironmentKey::Button:
            applyButtonCaptions(value, config_.buttonCaptions);
            break;
        case EnvironmentKey::Message:
            applyReplacementText(name, value, config_.replacementTexts);
            break;
        case EnvironmentKey::Month:
            config_.monthNames = splitItems(value);
            break;
        case EnvironmentKey::ShortMonth:
            config_.shortMonthNames = splitItems(value);
            break;
        case EnvironmentKey::AmPm:
            config_.amPmTexts = splitItems(value);
            break;
        case EnvironmentKey::LongFileNames:
            config_.longFileNames = splitItems(value);
            break;
        case EnvironmentKey::None:
            break;
        }
    }

    // Built once from the charset and shared by the collating and case keys, so both work from the
    // same set's characters.
    CharsetTables tables_;
    StartupConfig& config_;
    bool oemValues_ = false;
};

} // namespace

void applyEnvironmentFile(std::string_view bytes, const Charset& charset, StartupConfig& config) {
    EntryApplier applier(charset, config);
    EntryReader reader(bytes);
    while (const auto entry = reader.next())
        applier.apply(*entry);
}

} // namespace fr
