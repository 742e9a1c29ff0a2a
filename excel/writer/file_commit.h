#pragma once
#include <memory>
#include <string>
#include <vector>

namespace soronea::excel::writer {

// What a save does with a symbolic link at the name it writes.
enum class LinkAtTarget {
    // Written through to the link's target, as editors save, unless the link lies in a
    // sticky, world-writable folder (/tmp, a shared drop folder) and belongs neither to
    // us nor to the folder's owner: such a link may have been planted by another user to
    // make us overwrite a file of ours, and the save is refused (SaveFailure::ForeignLink).
    FollowOwn,
    // The link itself is replaced: nothing outside the folder is ever written.
    Replace,
};

// Puts `bytes` at `path` whole or not at all, as editors save: into a hidden temporary
// file beside the target, flushed to the disk, renamed over the target, and the folder
// flushed too, so that a power cut leaves the old file or the new one. An existing file
// keeps its permissions. Temporary files left by a save that was killed are removed
// here, at the next save to their folder. Throws SaveError (WriteFailed, DiskFull,
// FileTooLarge, ForeignLink).
void commitFile(const std::string& path, const std::string& bytes, LinkAtTarget links = LinkAtTarget::FollowOwn);

class TempFile;

// Files that appear together or not at all: each one added is written and flushed to its
// hidden temporary file at once (a full disk is met there, before any target changes),
// and commit() renames them all. Destroyed uncommitted, it leaves nothing.
class CommitGroup {
public:
    explicit CommitGroup(LinkAtTarget links);
    ~CommitGroup();
    CommitGroup(const CommitGroup&) = delete;
    CommitGroup& operator=(const CommitGroup&) = delete;

    void add(const std::string& path, const std::string& bytes);
    void commit();

private:
    LinkAtTarget links_;
    std::vector<std::unique_ptr<TempFile>> files_;
};

}  // namespace soronea::excel::writer
