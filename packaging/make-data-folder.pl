#!/usr/bin/perl
# Lays out a data folder where it is missing: both settings files holding
# "C 0000 0" (one line, CR LF) and the Output folder with both logs. Never
# overwrites or shortens a file that is there.
#
# Usage: make-data-folder FOLDER [GROUP [HELP_FILE]]
# With HELP_FILE, it is copied to FOLDER/Help Files/KLVN Help.chm, replacing
# the one there: an upgrade brings its own guide.
# With GROUP, the folder is shared by that group's members: the folders are
# group-owned and set-group-ID (new files keep the group), the settings files
# and logs group-writable, and where the file system keeps ACLs new logs are
# group-writable whatever the creator's umask. Both programs, run by any
# member, then append to the same logs.
#
# Root runs this at every install and upgrade of the package, inside a folder
# that every member of the group may change: a member can put a symbolic
# link, a hard link, a FIFO or a folder of their own under any name in it, or
# swap one for another at any moment. So nothing here acts on a name there
# that it has not pinned first:
#   - the subfolders (Output, Help Files) must be real folders; each is
#     entered and checked to be the folder that was looked at, and is then
#     reached through its open handle, never by its name again;
#   - a settings file or log is made with O_EXCL and O_NOFOLLOW, or opened
#     with O_NOFOLLOW; its group and mode are changed through that open file,
#     and only if it is a regular file with no other name (a hard link could
#     be a file elsewhere on the disk);
#   - the help file is written into a new file of a name of its own and
#     renamed over KLVN Help.chm: a rename replaces a link there, it never
#     writes through one.
# Anything else under those names (a link, a FIFO, a device, a socket, a
# folder where a file belongs) is left as it is, with a line on stderr, and
# the rest is laid out: an install does not fail because of one planted link.
# FOLDER itself and the folders above it are root's, not the group's, and a
# link among them is followed.
use strict;
use warnings;
use Errno qw(EEXIST ELOOP);
use Fcntl qw(:DEFAULT :mode);
use File::Path qw(make_path);
use Cwd qw(getcwd);

my ($folder, $group, $help) = @ARGV;
defined $folder && $folder ne '' or die "Usage: make-data-folder FOLDER [GROUP [HELP_FILE]]\n";
$group //= '';
$help //= '';
# Read after entering the data folder: a path relative to where we were
# called from must not be taken as one inside it.
$help = getcwd() . "/$help" if $help ne '' && $help !~ m{^/};
my $gid = $group ne '' ? getgrnam($group) : undef;

sub left_alone {
  my ($path, $why) = @_;
  print STDERR "make-data-folder: left $path alone: $why\n";
  return undef;
}

sub kind {
  my ($mode) = @_;
  return 'it is a symbolic link' if S_ISLNK($mode);
  return 'it is a folder' if S_ISDIR($mode);
  return 'it is a FIFO' if S_ISFIFO($mode);
  return 'it is a socket' if S_ISSOCK($mode);
  return 'it is a device' if S_ISCHR($mode) || S_ISBLK($mode);
  return 'it is not a regular file';
}

# A folder pinned by an open handle: { dh => handle, path => for messages }.
sub enter {
  my ($dir) = @_;
  chdir $dir->{dh} or die "make-data-folder: cannot enter $dir->{path}: $!\n";
}

my $top = do {
  make_path($folder);
  chdir $folder or die "make-data-folder: cannot enter $folder: $!\n";
  opendir my $dh, '.' or die "make-data-folder: cannot open $folder: $!\n";
  { dh => $dh, path => $folder };
};

# The subfolder NAME of DIR, made where missing; undef (with a line on
# stderr) where NAME is anything but a real folder.
sub subfolder {
  my ($dir, $name) = @_;
  my $path = "$dir->{path}/$name";
  enter($dir);
  mkdir $name or $! == EEXIST or die "make-data-folder: cannot make $path: $!\n";
  my @seen = lstat $name or die "make-data-folder: cannot look at $path: $!\n";
  return left_alone($path, kind($seen[2])) unless S_ISDIR($seen[2]);
  chdir $name or die "make-data-folder: cannot enter $path: $!\n";
  my @here = stat '.';
  unless ($here[0] == $seen[0] && $here[1] == $seen[1]) {
    enter($dir);
    return left_alone($path, 'it changed while being looked at');
  }
  opendir my $dh, '.' or die "make-data-folder: cannot open $path: $!\n";
  return { dh => $dh, path => $path };
}

# The regular file NAME in DIR, open, made holding CONTENT where missing;
# undef where NAME is anything else, or a file with another name too.
sub regular_file {
  my ($dir, $name, $content) = @_;
  my $path = "$dir->{path}/$name";
  enter($dir);
  if (sysopen my $fh, $name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666) {
    syswrite($fh, $content) == length $content or die "make-data-folder: cannot write $path: $!\n";
    return { fh => $fh, path => $path };
  }
  $! == EEXIST or die "make-data-folder: cannot make $path: $!\n";
  my @seen = lstat $name or return left_alone($path, "it cannot be looked at: $!");
  return left_alone($path, kind($seen[2])) unless S_ISREG($seen[2]);
  # O_NONBLOCK: a FIFO put there since lstat must not hold the install up.
  sysopen my $fh, $name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK
    or return left_alone($path, $! == ELOOP ? 'it is a symbolic link' : "it cannot be opened: $!");
  my @open = stat $fh;
  return left_alone($path, kind($open[2])) unless S_ISREG($open[2]);
  return left_alone($path, 'it has other names (hard links), so it may be a file elsewhere') if $open[3] != 1;
  return { fh => $fh, path => $path };
}

# HELP copied into DIR as KLVN Help.chm: into a new file, renamed over the
# old name. The new file keeps the group of the regular file it replaces
# (as copying over it did), unless that one has other names too.
sub install_help {
  my ($dir, $source) = @_;
  my $name = 'KLVN Help.chm';
  my $path = "$dir->{path}/$name";
  open my $in, '<:raw', $source or die "make-data-folder: cannot read $source: $!\n";
  my $bytes = do { local $/; <$in> };
  defined $bytes or die "make-data-folder: cannot read $source: $!\n";
  close $in;
  enter($dir);
  my ($temp, $out);
  for (1 .. 100) {
    $temp = sprintf '.%s.%d.%06x', $name, $$, int rand 0x1000000;
    last if sysopen $out, $temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600;
    $! == EEXIST or die "make-data-folder: cannot make a file in $dir->{path}: $!\n";
    undef $out;
  }
  $out or die "make-data-folder: no free name for a new file in $dir->{path}\n";
  my @old = lstat $name;
  if (@old && S_ISDIR($old[2])) {
    close $out;
    unlink $temp;
    return left_alone($path, kind($old[2]));
  }
  # Through the open file: the new name is in the shared folder too.
  chown -1, $old[5], $out if @old && S_ISREG($old[2]) && $old[3] == 1;
  unless (print {$out} $bytes and chmod 0644, $out and close $out) {
    my $error = $!;
    unlink $temp;
    die "make-data-folder: cannot write $path: $error\n";
  }
  if (@old && !S_ISREG($old[2])) {
    print STDERR "make-data-folder: replaced $path, where @{[kind($old[2]) =~ s/^it is //r]} was, with the help file\n";
  }
  unless (rename $temp, $name) {
    my $error = $!;
    unlink $temp;
    die "make-data-folder: cannot put the help file at $path: $error\n";
  }
}

my $output = subfolder($top, 'Output');
my @files;
for my $n (1, 2) {
  my $file = regular_file($top, "Settings_$n.txt", "C 0000 0\r\n");
  push @files, $file if $file;
}
my $help_files;
if ($help ne '') {
  $help_files = subfolder($top, 'Help Files');
  install_help($help_files, $help) if $help_files;
}
exit 0 if $group eq '';

if ($output) {
  for my $n (1, 2) {
    my $file = regular_file($output, "Output_$n.txt", '');
    push @files, $file if $file;
  }
}
my @folders = grep { defined } $top, $output, $help_files;
for my $dir (@folders) {
  enter($dir);
  if (defined $gid) {
    chown -1, $gid, '.' or die "make-data-folder: cannot give $dir->{path} to $group: $!\n";
  }
  chmod 02775, '.' or die "make-data-folder: cannot change the mode of $dir->{path}: $!\n";
}
for my $file (@files) {
  if (defined $gid) {
    chown -1, $gid, $file->{fh} or die "make-data-folder: cannot give $file->{path} to $group: $!\n";
  }
  chmod 0664, $file->{fh} or die "make-data-folder: cannot change the mode of $file->{path}: $!\n";
}
if ($output && defined $gid) {
  enter($output);
  system 'sh', '-c', 'command -v setfacl >/dev/null && setfacl -d -m "g:$1:rw" . 2>/dev/null', 'sh', $group;
}
exit 0;
