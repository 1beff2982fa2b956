#pragma once
// Where tests keep what a person looks at after a run (screenshots, measured figures):
// $OVRA_ARTIFACTS, else the working folder. The folder is made on first use, so a test that
// runs before any other in a parallel run still finds it.
#include <QDir>
#include <QString>

namespace ovra::test {

inline QString artifactsDir() {
    const QString dir = qEnvironmentVariable("OVRA_ARTIFACTS");
    const QString out = dir.isEmpty() ? QDir::currentPath() : dir;
    QDir().mkpath(out);
    return out;
}

// The path of `fileName` in the artifacts folder.
inline QString artifactPath(const QString& fileName) { return QDir(artifactsDir()).filePath(fileName); }

} // namespace ovra::test
