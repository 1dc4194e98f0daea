"""A repository of files from a folder outside the checkout that may be missing."""

def _optional_local_folder_impl(rctx):
    # The workspace root, from a file of ours two folders below it.
    workspace = rctx.path(Label("//third_party/bazel:BUILD.bazel")).dirname.dirname.dirname
    path = rctx.attr.path
    folder = rctx.path(path if path.startswith("/") else "%s/%s" % (workspace, path))
    present = []
    for name in rctx.attr.files:
        source = rctx.path("%s/%s" % (folder, name))
        if source.exists:
            rctx.symlink(source, name)
            present.append(name)
    rctx.file("WORKSPACE", 'workspace(name = "%s")\n' % rctx.name)
    rctx.file("BUILD.bazel", "\n".join([
        'package(default_visibility = ["//visibility:public"])',
        "",
        "# The files of %s that exist on this machine." % rctx.attr.path,
        "filegroup(",
        '    name = "files",',
        "    srcs = %s," % repr(present),
        ")",
        "",
    ]))

optional_local_folder = repository_rule(
    implementation = _optional_local_folder_impl,
    attrs = {
        "path": attr.string(mandatory = True, doc = "Absolute, or relative to the workspace root."),
        "files": attr.string_list(mandatory = True, doc = "Paths inside the folder to expose."),
    },
    local = True,
)
