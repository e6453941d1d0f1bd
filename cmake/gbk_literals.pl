#!/usr/bin/perl
# Mirrors the source tree FROM into TO for a compiler that has no execution
# character set but UTF-8 (clang): every other character of a narrow string or
# character literal in the C and C++ files is written as the octal escapes of
# its GBK bytes, as GCC's -fexec-charset=GB18030 makes them, so that both
# builds hold the same bytes. The keys file is not copied. Comments, u8/u/U/L literals and other files are
# copied as they are. A file is written only when it changed, so that a build
# over TO redoes only what it must. A character GBK lacks, or a raw literal
# holding one, stops the copy.
#   perl cmake/gbk_literals.pl FROM TO
use strict;
use warnings;
use Encode qw(decode encode FB_CROAK);
use File::Find;
use File::Path qw(make_path);
use File::Basename qw(dirname);

my ($from, $to) = @ARGV;
die "usage: gbk_literals.pl FROM TO\n" unless defined $to && -d $from;
$from =~ s{/+$}{};
$to =~ s{/+$}{};

sub escaped {
  my ($text, $where) = @_;
  my $bytes = eval { encode('cp936', $text, FB_CROAK) };
  die "gbk_literals: $where: a character GBK does not have in \"$text\"\n" unless defined $bytes;
  return join '', map { sprintf '\\%03o', ord } split //, $bytes;
}

sub convert {
  my ($source, $where) = @_;
  my $out = '';
  pos($source) = 0;
  while (pos($source) < length $source) {
    if ($source =~ m{\G(//[^\n]*|/\*.*?\*/)}gcs) {
      $out .= $1;
    } elsif ($source =~ m{\G((?:u8|u|U|L)?R"([^(\s\\]{0,16})\((.*?)\)\2")}gcs) {
      die "gbk_literals: $where: a raw literal holds other characters than ASCII\n" if $3 =~ /[^\x00-\x7F]/;
      $out .= $1;
    } elsif ($source =~ m{\G(u8|u|U|L)?(["'])((?:\\.|(?!\2)[^\\\n])*)\2}gcs) {
      my ($prefix, $quote, $body) = ($1 // '', $2, $3);
      $body =~ s/([^\x00-\x7F]+)/escaped($1, $where)/ge if $prefix eq '';
      $out .= $prefix . $quote . $body . $quote;
    } elsif ($source =~ m{\G(\d(?:[\w.]|'(?=\w))*|[A-Za-z_]\w*)}gc) {
      $out .= $1;
    } elsif ($source =~ m{\G(.)}gcs) {
      $out .= $1;
    }
  }
  return $out;
}

sub slurp {
  my ($path) = @_;
  open my $in, '<:raw', $path or die "gbk_literals: $path: $!\n";
  local $/;
  my $text = <$in>;
  close $in;
  return $text // '';
}

my %wanted;
find({ no_chdir => 1, wanted => sub {
  return if $File::Find::name eq $from;
  my $rel = substr($File::Find::name, length($from) + 1);
  # The keys stay where they are; git's own files are no sources.
  return if $rel eq 'secrets.ini' || $rel eq '.git';
  if (-d $_) {
    $File::Find::prune = 1 if $rel =~ m{^(?:build|\.git)(?:/|$)} || $_ eq $to;
    return;
  }
  return unless -f $_;
  my $bytes = slurp($_);
  my $copy = $bytes;
  if ($rel =~ /\.(?:c|cc|cpp|cxx|h|hh|hpp|inc)$/ && $bytes =~ /[^\x00-\x7F]/) {
    my $text = decode('UTF-8', $bytes, FB_CROAK);
    $copy = encode('UTF-8', convert($text, $rel));
  }
  my $target = "$to/$rel";
  $wanted{$target} = 1;
  return if -f $target && slurp($target) eq $copy;
  make_path(dirname($target));
  open my $out, '>:raw', "$target.tmp" or die "gbk_literals: $target: $!\n";
  print $out $copy;
  close $out or die "gbk_literals: $target: $!\n";
  chmod((stat $_)[2] & 07777, "$target.tmp");
  rename "$target.tmp", $target or die "gbk_literals: $target: $!\n";
}}, $from);

# Files gone from the tree go from the copy too.
find({ no_chdir => 1, wanted => sub { unlink $_ if -f $_ && !$wanted{$_} } }, $to) if -d $to;
