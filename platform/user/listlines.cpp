// A list box's lines: their bytes in one buffer, their text made on demand.
#include "platform/user/listlines.h"

#include <cstdint>
#include <cstring>

#include "platform/gdi/qtext.h"

// Keeps lines as spans into one byte buffer and tells the view of changes through the model's
// begin and end calls. Stage only adds to spans_, past shown_, so the view stays unaware until
// Commit announces the whole batch. Insert and Remove commit first, because their row numbers must
// match what the view has. Removed bytes stay in the buffer until Compact rewrites it.
bool PlainAscii(const char* text, size_t length)
{
    size_t i = 0;
    // A byte outside ASCII has its top bit set, so one mask tests eight bytes. For 11 bytes, one
    // word is tested here and three bytes below.
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, text + i, 8);
        if (word & 0x8080808080808080ull) return false;
    }
    for (; i < length; i++)
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    return true;
}

ListLines::ListLines(QObject* parent) : QAbstractListModel(parent) {}

int ListLines::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : shown_;
}

QVariant ListLines::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= shown_) return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole) return Text(index.row());
    return QVariant();
}

QString ListLines::Text(int line) const
{
    const char* text = Bytes(line);
    int length = Length(line);
    // ASCII bytes mean the same in Latin-1, so such a line skips the conversion in TextFromBytes.
    if (PlainAscii(text, static_cast<size_t>(length))) return QString::fromLatin1(text, length);
    return TextFromBytes(text, length);
}

size_t ListLines::Append(const char* text, size_t length)
{
    size_t start = bytes_.size();
    bytes_.append(text, length);
    return start;
}

int ListLines::Stage(const char* text, size_t length)
{
    spans_.push_back({Append(text, length), length});
    return static_cast<int>(spans_.size()) - 1;
}

void ListLines::Commit()
{
    int total = static_cast<int>(spans_.size());
    if (total == shown_) return;
    // The last row is inclusive: with 3 lines shown and 5 in all, rows 3 to 4 go in.
    beginInsertRows(QModelIndex(), shown_, total - 1);
    shown_ = total;
    endInsertRows();
}

void ListLines::Insert(int at, const char* text, size_t length)
{
    Commit();
    beginInsertRows(QModelIndex(), at, at);
    spans_.insert(spans_.begin() + at, Span{Append(text, length), length});
    shown_++;
    endInsertRows();
}

void ListLines::Remove(int at)
{
    Commit();
    beginRemoveRows(QModelIndex(), at, at);
    dead_ += spans_[at].length;
    spans_.erase(spans_.begin() + at);
    shown_--;
    endRemoveRows();
    Compact();
}

void ListLines::Clear()
{
    beginResetModel();
    bytes_.clear();
    bytes_.shrink_to_fit();
    spans_.clear();
    shown_ = 0;
    dead_ = 0;
    endResetModel();
}

void ListLines::Compact()
{
    // Small or mostly live buffers are left alone. With 12000 bytes held, 5000 dead ones stay,
    // while 6000 set off the copy.
    if (dead_ < 4096 || dead_ * 2 < bytes_.size()) return;
    std::string kept;
    kept.reserve(bytes_.size() - dead_);
    for (Span& span : spans_) {
        size_t start = kept.size();
        kept.append(bytes_, span.start, span.length);
        span.start = start;
    }
    bytes_.swap(kept);
    dead_ = 0;
}
