/*
 * Applies two kinds of environment-file values to the startup configuration: a list that replaces
 * button captions item by item, and one whole item that becomes the replacement text for the
 * message number taken from the key's name.
 */
#include "shell/config/TextKeys.h"

#include "shell/config/EnvironmentKeys.h"
#include "shell/config/ValueItems.h"

namespace fr {

void applyButtonCaptions(std::string_view value,
                         std::array<std::string, StartupConfig::buttonCount>& captions) {
    const auto items = splitItems(value);
    // Stops at the shorter of the two lists, so surplus items are dropped and captions past the
    // last item keep their values.
    for (std::size_t k = 0; k < items.size() && k < captions.size(); ++k)
        if (!items[k].empty())
            captions[k] = items[k];
}

void applyReplacementText(std::string_view name, std::string_view value,
                          std::map<std::int32_t, std::string>& texts) {
    const auto number = messageNumber(name);
    std::string text = wholeItem(value);
    if (number && !text.empty())
        texts[*number] = std::move(text);
}

} // namespace fr
