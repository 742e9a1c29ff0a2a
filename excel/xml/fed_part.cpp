/*
 * Lets a caller look at the first bytes of a fed part and still read all of it: the head taken off
 * can go back in front of the feed or be joined with the rest in one string.
 */
#include "excel/xml/fed_part.h"

#include <algorithm>
#include <cstring>

#include "excel/open_error.h"

namespace soronea::excel::xml {

XmlReader::Feed takenFirst(std::string taken, XmlReader::Feed rest) {
    return [taken = std::move(taken), used = std::size_t(0), rest = std::move(rest)](char* out,
                                                                                    std::size_t n) mutable {
        // No call mixes the two sources: with 3 bytes left and n = 10 it returns 3, and the next
        // call goes on to `rest`.
        if (used < taken.size()) {
            const std::size_t k = std::min(n, taken.size() - used);
            std::memcpy(out, taken.data() + used, k);
            used += k;
            return k;
        }
        return rest(out, n);
    };
}

std::string takeHead(const XmlReader::Feed& feed, std::size_t bytes) {
    std::string head(bytes, '\0');
    std::size_t got = 0;
    // A feed may return fewer bytes than asked for, so only 0 ends the loop early.
    for (std::size_t n; got < head.size() && (n = feed(head.data() + got, head.size() - got)) > 0;) got += n;
    head.resize(got);
    return head;
}

std::string readWhole(std::string taken, const XmlReader::Feed& rest, std::uint64_t bound, const std::string& path,
                      const std::string& part) {
    std::string whole = std::move(taken);
    char buf[65536];
    for (std::size_t n; (n = rest(buf, sizeof buf)) > 0;) {
        if (whole.size() + n > bound) throw OpenError(OpenFailure::TooLarge, path, part);
        whole.append(buf, n);
    }
    return whole;
}

}  // namespace soronea::excel::xml
