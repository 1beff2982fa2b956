#pragma once
// Reading back a freedesktop Trash: each entry with its info file checked, and where a file
// that was moved away now lies inside it.
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace ovra::test {

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct TrashEntry {
    std::filesystem::path stored;   // files/<name>
    std::filesystem::path original; // the decoded Path of its info file
    std::string problem;            // empty when the info file is valid and its item is there
};

// Every info file of the Trash at `root` ("<data>/Trash"), checked: "[Trash Info]" first, an
// absolute percent-encoded Path, an ISO DeletionDate, and the stored item beside it.
inline std::vector<TrashEntry> trashEntries(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::vector<TrashEntry> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root / "info", ec)) {
        TrashEntry entry;
        const std::string name = e.path().filename().string();
        const std::string suffix = ".trashinfo";
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            entry.problem = "not an info file: " + name;
            out.push_back(entry);
            continue;
        }
        entry.stored = root / "files" / name.substr(0, name.size() - suffix.size());
        std::istringstream lines(readFile(e.path()));
        std::string line;
        std::getline(lines, line);
        if (line != "[Trash Info]") entry.problem = "first line is '" + line + "'";
        std::optional<std::string> path, date;
        while (std::getline(lines, line)) {
            if (line.rfind("Path=", 0) == 0) path = line.substr(5);
            if (line.rfind("DeletionDate=", 0) == 0) date = line.substr(13);
        }
        if (!path || path->empty() || path->front() != '/' || path->find(' ') != std::string::npos)
            entry.problem += " bad Path";
        else
            entry.original = QUrl::fromPercentEncoding(QByteArray::fromStdString(*path)).toStdString();
        if (!date || !QDateTime::fromString(QString::fromStdString(*date), Qt::ISODate).isValid())
            entry.problem += " bad DeletionDate";
        if (fs::symlink_status(entry.stored, ec).type() == fs::file_type::not_found)
            entry.problem += " no stored item " + entry.stored.string();
        out.push_back(entry);
    }
    return out;
}

// Where `file`, moved to the Trash on its own or inside a folder, now lies; empty when no entry
// holds it.
inline std::filesystem::path trashedCopy(const std::vector<TrashEntry>& entries, const std::filesystem::path& file) {
    for (const auto& e : entries) {
        if (e.original.empty()) continue;
        if (e.original == file) return e.stored;
        const auto rel = file.lexically_relative(e.original);
        if (!rel.empty() && *rel.begin() != "..") return e.stored / rel;
    }
    return {};
}

} // namespace ovra::test
