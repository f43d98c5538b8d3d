// ListTag: reads a list's header and raw element bytes, writes them back unchanged, and
// decodes and renders the elements on demand.
#include "listtag.h"

static int elementWidth(int kind) {
    switch (kind) {
    case 2: return 2;
    case 3: case 5: return 4;
    case 4: case 6: return 8;
    default: return 1;
    }
}

// ============================================================================
// Reading and writing
// ============================================================================

void ListTag::load(const unsigned char* buffer, int size, int pos) {
    int end = getEnd(buffer, size, pos);
    if (end < 0) return;
    name = tagName(buffer, pos);
    int p = pos + 3 + (int)name.size();
    elementType = buffer[p];
    count = (int)readBig(buffer, p + 1, 4);
    elementSize = elementWidth(elementType);
    data.insert(data.end(), buffer + p + 5, buffer + end);
}

int ListTag::getEnd(const unsigned char* buffer, int size, int pos) {
    int p = tagPayloadStart(buffer, size, pos);
    if (p < 0 || tagSpanEnd(size, p, 5) < 0) return -1;
    int kind = buffer[p], n = (int)readBig(buffer, p + 1, 4);
    p += 5;
    if (kind != 8) return tagSpanEnd(size, p, n < 0 ? 0 : (long long)n * elementWidth(kind));
    for (int i = 0; i < n && p >= 0; i++) {
        if (tagSpanEnd(size, p, 2) < 0) return -1;
        p = tagSpanEnd(size, p + 2LL, (long long)readBig(buffer, p, 2));
    }
    return p;
}

std::vector<char> ListTag::toBytes() const {
    std::vector<char> prefix{(char)elementType};
    putBig(prefix, (unsigned int)count, 4); // the count as read, even a negative one
    return serialisedTag(9, name, prefix, data);
}

// ============================================================================
// Decoding
// ============================================================================

ListValues ListTag::getValues() const {
    ListValues values;
    std::string& text = values.text;
    const unsigned char* bytes = (const unsigned char*)data.data();
    int size = (int)data.size();
    for (int i = 0; i < size;) {
        // A string element is its 2 length bytes and its characters. An element that is
        // not whole (bytes of two loads of different kinds) ends the decode.
        int width = elementSize;
        if (elementType == 8) width = i + 2 <= size ? 2 + (int)readBig(bytes, i, 2) : 2;
        if (i + width > size) break;
        switch (elementType) {
        case 1: values.chars.push_back(data[i]); text += data[i]; break;
        case 2: values.shorts.push_back((short)readBig(bytes, i, 2)); text += std::to_string(values.shorts.back()); break;
        case 3: values.ints.push_back((int)readBig(bytes, i, 4)); text += std::to_string(values.ints.back()); break;
        case 4: values.longs.push_back((long long)readBig(bytes, i, 8)); text += std::to_string(values.longs.back()); break;
        case 5: values.floats.push_back(readFloat(bytes, i)); text += formatG(values.floats.back()); break;
        case 6: values.doubles.push_back(readDouble(bytes, i)); text += formatG(values.doubles.back()); break;
        case 8: values.strings.emplace_back(data.begin() + i + 2, data.begin() + i + width); text += values.strings.back(); break;
        default: break;
        }
        text += ", ";
        i += width;
    }
    return values;
}
