#pragma once
// Where the interface language keeps its choice: a string per key. The app hands in its
// settings store at start-up; the language code never links the platform layer.
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace ovra {

class StringSettings {
public:
    virtual ~StringSettings() = default;
    // The stored text, or nothing when the key is absent.
    virtual std::optional<std::string> string(const std::string& key) const = 0;
    virtual void setString(const std::string& key, const std::string& value) = 0;
};

// Adapts the app's settings store (contains / value / setValue over QString keys, as the
// platform's Defaults offers) without this library depending on it.
template <class Store>
class StoreStringSettings final : public StringSettings {
public:
    explicit StoreStringSettings(std::shared_ptr<Store> store) : store_(std::move(store)) {}

    std::optional<std::string> string(const std::string& key) const override {
        const QString k = QString::fromStdString(key);
        if (!store_->contains(k)) return std::nullopt;
        return store_->value(k).toString().toStdString();
    }
    void setString(const std::string& key, const std::string& value) override {
        store_->setValue(QString::fromStdString(key), QVariant(QString::fromStdString(value)));
    }

private:
    std::shared_ptr<Store> store_;
};

template <class Store>
std::shared_ptr<StringSettings> makeStringSettings(std::shared_ptr<Store> store) {
    return std::make_shared<StoreStringSettings<Store>>(std::move(store));
}

} // namespace ovra
