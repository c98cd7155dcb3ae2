#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// One element of parsed or to-be-written markup: a name, attributes in
// document order (a name may repeat) and owned children. Names and values
// are bytes (GB18030 text); the Text accessors convert.
class TTagNode
{
public:
    explicit TTagNode(QByteArray name = QByteArray()) : m_name(std::move(name)) {}
    ~TTagNode();
    TTagNode(const TTagNode &) = delete;
    TTagNode &operator=(const TTagNode &) = delete;

    const QByteArray &Name() const { return m_name; }
    void SetName(QByteArray name) { m_name = std::move(name); }
    TTagNode *Parent() const { return m_parent; }

    // Appends `node` as the last child and sets its parent; returns it.
    TTagNode *AddChild(std::unique_ptr<TTagNode> node);
    TTagNode *AddChild(QByteArray name) { return AddChild(std::make_unique<TTagNode>(std::move(name))); }
    int ChildCount() const { return int(m_children.size()); }
    // Null when `i` is out of range.
    TTagNode *Child(int i) const
    {
        return i >= 0 && i < ChildCount() ? m_children[size_t(i)].get() : nullptr;
    }

    void AddAttribute(QByteArray name, QByteArray value)
    {
        m_attributes.push_back({std::move(name), std::move(value)});
    }
    void AddIntAttribute(QByteArray name, qint64 value);
    // "true" or "false".
    void AddBoolAttribute(QByteArray name, bool value);
    // The value as GB18030 bytes.
    void AddTextAttribute(QByteArray name, const QString &value);
    void ReserveAttributes(int count) { m_attributes.reserve(size_t(count)); }
    void ClearAttributes() { m_attributes.clear(); }

    int AttributeCount() const { return int(m_attributes.size()); }
    // Empty when `i` is out of range.
    QByteArray AttributeName(int i) const;
    QByteArray AttributeValue(int i) const;

    // Position of the occurrence-th (0-based) attribute named `name`, ASCII
    // case ignored; -1 when there is none.
    int IndexOfAttribute(QByteArrayView name, int occurrence = 0) const;
    // The value, or empty when there is none.
    QByteArray GetAttribute(QByteArrayView name, int occurrence = 0) const;
    // The value decoded from GB18030.
    QString GetTextAttribute(QByteArrayView name, int occurrence = 0) const;
    // True for "true" and "yes" in any case; false otherwise, also when missing.
    bool GetBoolAttribute(QByteArrayView name, int occurrence = 0) const;
    // 0 when empty or missing; the integer when the value is one (blanks
    // around it and a sign are accepted); otherwise raises TBidError.
    int GetIntAttribute(QByteArrayView name, int occurrence = 0) const;

    // The first node in pre-order, starting with this one, whose name equals
    // `name` (ASCII case ignored); null when none.
    TTagNode *FindTag(QByteArrayView name);
    const TTagNode *FindTag(QByteArrayView name) const;

private:
    struct TAttribute
    {
        QByteArray name;
        QByteArray value;
    };

    QByteArray m_name;
    std::vector<TAttribute> m_attributes;
    std::vector<std::unique_ptr<TTagNode>> m_children;
    TTagNode *m_parent = nullptr;
};

// ASCII case-insensitive comparison of names (bytes >= 0x80 compare as they are).
bool SameName(QByteArrayView a, QByteArrayView b);
// The integer spelled by `text` (blanks around it and a sign allowed), or nothing.
std::optional<int> ParseMarkupInt(QByteArrayView text);
