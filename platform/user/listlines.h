// The lines of a list box as a model for its view: each line's bytes as the
// program gave them, one after another in one buffer. The text a line shows
// is made from its bytes only when the view asks for it, which it does for
// the lines it draws.
#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <string>
#include <vector>

class ListLines : public QAbstractListModel {
public:
    explicit ListLines(QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The lines the view has.
    int Count() const
    {
        return shown_;
    }
    // Appends a line the view does not see until Commit; answers its index.
    int Stage(const char* text, size_t length);
    int Staged() const
    {
        return static_cast<int>(spans_.size()) - shown_;
    }
    // The staged lines go in as one insertion.
    void Commit();
    // Inserts one line before line `at` (Count() for the end); none staged.
    void Insert(int at, const char* text, size_t length);
    void Remove(int at);
    void Clear();

    const char* Bytes(int line) const
    {
        return bytes_.data() + spans_[line].start;
    }
    int Length(int line) const
    {
        return static_cast<int>(spans_[line].length);
    }
    QByteArray LineBytes(int line) const
    {
        return QByteArray(Bytes(line), Length(line));
    }
    // The line as it is shown.
    QString Text(int line) const;

private:
    struct Span {
        size_t start;
        size_t length;
    };
    size_t Append(const char* text, size_t length);
    // Drops the bytes of removed lines once they are most of the buffer.
    void Compact();

    std::string bytes_;
    std::vector<Span> spans_;  // the lines the view has, then those staged
    int shown_ = 0;
    size_t dead_ = 0;  // bytes of removed lines still in the buffer
};

// Eight bytes at a time: every line a list box shows is looked at.
bool PlainAscii(const char* text, size_t length);
