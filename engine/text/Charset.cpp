/*
 * Converts texts between the program's byte character set and Unicode through iconv, with each
 * conversion opening and closing its own handle through IconvHandle. Unicode travels as four-byte
 * wchar_t units, which is why wchar_t must be as wide as char32_t. singleByteCasePairs builds on
 * decode and encode. It classifies each decoded character by the C.UTF-8 locale's rules, so the
 * pairs do not depend on the current locale.
 */
#include "engine/text/Charset.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <wctype.h>

namespace fr {
namespace {

// UCS-4 in host order, as glibc's wchar_t holds it.
constexpr const char* unicodeName = "WCHAR_T";
static_assert(sizeof(wchar_t) == sizeof(char32_t));

class IconvHandle {
public:
    IconvHandle(const std::string& to, const std::string& from)
        : handle_(iconv_open(to.c_str(), from.c_str())) {}
    ~IconvHandle() {
        if (valid())
            iconv_close(handle_);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    // iconv_open reports failure as (iconv_t)-1, so the destructor closes only a handle that
    // really opened.
    bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return handle_; }

private:
    iconv_t handle_;
};

/// The Unicode classification of glibc's C.UTF-8 locale, which every Debian system has.
locale_t unicodeCtype() {
    // Created once on first use and kept for the rest of the program.
    static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return locale;
}

} // namespace

std::optional<std::string> convertCharset(std::string_view bytes, const std::string& from,
                                          const std::string& to) {
    IconvHandle cd(to, from);
    if (!cd.valid())
        return std::nullopt;
    // Starts at four output bytes per input byte plus 16: 3 input bytes get a 28-byte buffer, and
    // empty input ends with the buffer cut to 0 bytes.
    std::string out(bytes.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1))
            continue;
        // E2BIG only means the buffer is full; any other error, such as an invalid sequence, gives
        // up.
        if (errno != E2BIG)
            return std::nullopt;
        const std::size_t used = out.size() - outLeft;
        // Doubling keeps the bytes already written; the pointer is rebuilt from their count
        // because resize may move the buffer.
        out.resize(out.size() * 2);
        outPtr = out.data() + used;
        outLeft = out.size() - used;
    }
    // A conversion with shift states would need a final flush; none of ours has any.
    out.resize(out.size() - outLeft);
    return out;
}

Charset Charset::fromLocale() {
    return Charset(nl_langinfo(CODESET));
}

Charset::Charset(std::string name) : name_(std::move(name)) {}

bool Charset::isUtf8() const {
    return strcasecmp(name_.c_str(), "UTF-8") == 0;
}

std::optional<std::u32string> Charset::decode(std::string_view bytes) const {
    auto wide = convertCharset(bytes, name_, unicodeName);
    if (!wide)
        return std::nullopt;
    std::u32string text(wide->size() / sizeof(char32_t), U'\0');
    std::memcpy(text.data(), wide->data(), text.size() * sizeof(char32_t));
    return text;
}

std::optional<std::string> Charset::encode(std::u32string_view text) const {
    std::string_view raw(reinterpret_cast<const char*>(text.data()),
                         text.size() * sizeof(char32_t));
    return convertCharset(raw, unicodeName, name_);
}

std::optional<std::string> Charset::fromOem(std::string_view oemBytes) const {
    return convertCharset(oemBytes, std::string(oemName), name_);
}

std::vector<std::pair<std::uint8_t, std::uint8_t>> Charset::singleByteCasePairs() const {
    std::vector<std::pair<std::uint8_t, std::uint8_t>> pairs;
    for (int c = 0; c < 256; ++c) {
        const char byte = static_cast<char>(c);
        const auto decoded = decode(std::string_view(&byte, 1));
        // Skips bytes the set does not define alone, such as UTF-8 lead bytes, and any that decode
        // to more than one character.
        if (!decoded || decoded->size() != 1)
            continue;
        const auto ch = static_cast<wint_t>((*decoded)[0]);
        if (!iswalpha_l(ch, unicodeCtype()) || !iswupper_l(ch, unicodeCtype()))
            continue;
        const auto lower =
            encode(std::u32string(1, static_cast<char32_t>(towlower_l(ch, unicodeCtype()))));
        // A lower-case form that needs several bytes, as in UTF-8, or has no encoding at all drops
        // the pair.
        if (lower && lower->size() == 1)
            pairs.emplace_back(static_cast<std::uint8_t>(c),
                               static_cast<std::uint8_t>((*lower)[0]));
    }
    return pairs;
}

} // namespace fr
