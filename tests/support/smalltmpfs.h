#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace tq::test {

// A small tmpfs on a temporary folder: a disk that fills up for real.
// Mounting needs privileges; isMounted() is false where the mount fails, and
// the test then skips (SKIP_UNLESS_MOUNTED).
class SmallTmpfs {
public:
    explicit SmallTmpfs(qint64 bytes = 64 * 1024, bool readOnly = false) {
        const QByteArray options = "size=" + QByteArray::number(bytes);
        mounted_ =
            dir_.isValid() && ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs",
                                      readOnly ? MS_RDONLY : 0, options.constData()) == 0;
    }
    ~SmallTmpfs() {
        if (mounted_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool isMounted() const { return mounted_; }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString folder() const { return dir_.path(); }

    // Takes every free block with a file of its own; empty() gives them back.
    void fill() {
        const int fd = ::open(QFile::encodeName(path(kFiller)).constData(),
                              O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0) return;
        const QByteArray block(4096, '\0');
        while (::write(fd, block.constData(), block.size()) > 0) {
        }
        while (::write(fd, block.constData(), 1) > 0) {
        }
        ::close(fd);
    }
    void empty() { QFile::remove(path(kFiller)); }
    static constexpr const char* kFiller = "filler";

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

#define SKIP_UNLESS_MOUNTED(fs) \
    if (!(fs).isMounted()) QSKIP("a tmpfs cannot be mounted here (it needs privileges)")

}  // namespace tq::test
