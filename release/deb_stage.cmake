# deb_stage.cmake - run by CPack on the staged tree of the .deb, before it
# is packed: what Debian expects beyond the install rules, and nothing in
# it that depends on the machine or the moment of the build.
#  - the program of the package's architecture (CPACK_TALMO_PROGRAM) in
#    place of the one the install rules put in, stripped by that
#    architecture's strip (CPACK_TALMO_STRIP) of its symbols and of the
#    compiler's .comment and .note sections;
#  - a lintian override for the static link, which is on purpose;
#  - the man page compressed (gzip -9n: no name, no time stamp);
#  - /usr/share/doc/talmo/changelog.gz, dated by the commit;
#  - modes 0755 for folders, the program and the example loop, 0644 for the
#    rest, whatever the umask; every time stamp the commit's (SOURCE_DATE_EPOCH).
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
if(NOT IS_DIRECTORY "${root}/usr")
  message(FATAL_ERROR "deb_stage: no staged /usr in '${root}'")
endif()
set(epoch $ENV{SOURCE_DATE_EPOCH})

execute_process(COMMAND ${CPACK_TALMO_STRIP} --strip-all
                        --remove-section=.comment --remove-section=.note
                        -o ${root}/usr/bin/talmo ${CPACK_TALMO_PROGRAM}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "deb_stage: strip of the program failed")
endif()

# Start-up is the whole cost of a run, so talmo is linked statically; it
# needs no other package for that.
file(WRITE ${root}/usr/share/lintian/overrides/talmo
     "talmo: statically-linked-binary [usr/bin/talmo]\n")

execute_process(COMMAND gzip -9nf ${root}/usr/share/man/man1/talmo.1
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "deb_stage: gzip of the man page failed")
endif()

string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${root}/usr/share/doc/talmo/changelog
"talmo (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * Release ${CPACK_PACKAGE_VERSION}.

 -- ${CPACK_PACKAGE_CONTACT}  ${date}
")
execute_process(COMMAND gzip -9nf ${root}/usr/share/doc/talmo/changelog)

execute_process(COMMAND chmod -R u=rwX,go=rX ${root}/usr)
execute_process(COMMAND chmod 0755 ${root}/usr/bin/talmo
                        ${root}/usr/share/doc/talmo/examples/bbs-loop)
execute_process(COMMAND find ${root} -depth -exec touch -h -d @${epoch} {} +)
